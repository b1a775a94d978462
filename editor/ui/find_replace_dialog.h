// "QVEDIT Find/Replace": the modal dialog that searches the session's document forwards or
// backwards for a text or a hex byte string, counts every occurrence, replaces the
// selection or every occurrence, and shows the result in its status line. What it
// remembers between openings (the two texts and the options) lives in a FindMemory the
// window keeps for the whole run.
#pragma once
#include <QDialog>

#include <functional>
#include <optional>
#include <string>

#include "editor/ui/editor_session.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

// Kept from one opening of the dialog to the next; never saved.
struct FindMemory {
    uint8_t options = 0;  // FindOptions bits
    std::optional<std::u32string> findText;     // 1 to 255 characters
    std::optional<std::u32string> replaceText;  // 1 to 255 characters
};

class FindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    // `shown` is called after each Find or Replace, with true when the document changed:
    // the window repaints, makes the cursor line the top line and places the cursor.
    FindReplaceDialog(QWidget* frame, EditorSession& session, FindMemory& memory, std::function<void(bool)> shown);

    QLineEdit* findField() const { return findField_; }
    QLineEdit* replaceField() const { return replaceField_; }
    QPushButton* swapButton() const { return swap_; }
    QPushButton* directionButton() const { return direction_; }
    QCheckBox* hexBox() const { return hex_; }
    QCheckBox* caseBox() const { return case_; }
    QCheckBox* allBox() const { return all_; }
    QPushButton* findButton() const { return find_; }
    QPushButton* replaceButton() const { return replace_; }
    QString status() const;
    // True while the direction shows forwards (down).
    bool forwards() const { return forwards_; }
    // True while the swap picture shows (a remembered replacement exists).
    bool swapShown() const { return swapShown_; }

protected:
    bool event(QEvent* event) override;

private:
    void fieldsChanged();
    void showSwap(bool shown);
    void showDirection(bool forwards);
    void optionClicked(QCheckBox* box, uint8_t bit);
    void swapTexts();
    void findClicked();
    void replaceClicked();
    // After a Find or Replace: Replace is usable with a replacement and a selection.
    void enableReplaceAfter();
    void finishAll();
    bool selectionExists() const;
    // The field's text when it holds 1 to 255 characters.
    std::optional<std::u32string> usableText(const QLineEdit* field) const;
    void setStatus(const std::string& text);

    EditorSession& session_;
    FindMemory& memory_;
    std::function<void(bool)> shown_;
    QLineEdit* findField_;
    QLineEdit* replaceField_;
    QPushButton* swap_;
    QPushButton* direction_;
    QCheckBox* hex_;
    QCheckBox* case_;
    QCheckBox* all_;
    QPushButton* find_;
    QPushButton* replace_;
    QLabel* status_;
    bool forwards_ = true;
    bool swapShown_ = false;
};

}  // namespace qv
