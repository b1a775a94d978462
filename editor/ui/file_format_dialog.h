// The File Format dialog ("File Format:"): the user picks fixed-length records (length,
// Absolute) or variable records (CR-LF, LF or a length header of 1 to 4 bytes) for a
// document about to be created, opened or saved under a new name. F1 opens the record
// formats' section of the editor's help.
#pragma once
#include <QDialog>

#include <string>

#include "editor/record_format.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace qv {

class FileFormatDialog : public QDialog {
    Q_OBJECT
public:
    FileFormatDialog(const std::string& fileName, const RecordFormat& format, QWidget* parent = nullptr);
    // The format chosen; valid after the dialog ended with OK.
    const RecordFormat& format() const { return format_; }

    // The controls, named for tests and for the keyboard.
    QRadioButton* fixedButton() const { return fixed_; }
    QRadioButton* variableButton() const { return variable_; }
    QLineEdit* lengthEntry() const { return length_; }
    QCheckBox* absoluteBox() const { return absolute_; }
    QCheckBox* headerBox() const { return header_; }
    QCheckBox* crBox() const { return carriageReturn_; }
    QCheckBox* lfBox() const { return lineFeed_; }
    QSpinBox* headerSizeSpin() const { return headerSize_; }

    void accept() override;

private:
    void chooseFixed();
    void chooseVariable();
    void lineFeedClicked();
    void headerClicked();
    void carriageReturnClicked();
    void keepOneDelimiter();

    RecordFormat format_;
    QRadioButton* fixed_;
    QRadioButton* variable_;
    QLineEdit* length_;
    QCheckBox* absolute_;
    QCheckBox* header_;
    QCheckBox* carriageReturn_;
    QCheckBox* lineFeed_;
    QSpinBox* headerSize_;
};

// Shows the dialog centred; true (and `format` changed) on OK.
bool editRecordFormat(QWidget* parent, const std::string& fileName, RecordFormat& format);

}  // namespace qv
