// The frame of a dialog that lives inside another window (qvconn's Constrain option): a
// title bar with the dialog's title and a system menu (Move, Close), no minimize button.
#pragma once
#include <QFrame>
#include <QPoint>
#include <QSize>

class QDialog;
class QLabel;
class QMenu;

namespace qv {

class DialogTitleBar;

// Holds a dialog as a child widget of `parent`, which clips it. The frame shows and hides
// with the dialog, takes its size, goes when the dialog goes, and is moved by dragging its
// title bar or by the system menu's Move (arrow keys, Enter keeps, Escape goes back); it
// always stays inside its parent. The system menu's Close closes the dialog as Escape does.
class DialogFrame : public QFrame {
    Q_OBJECT
public:
    DialogFrame(QDialog* dialog, QWidget* parent, bool withSystemMenu);

    QDialog* dialog() const { return dialog_; }
    QWidget* titleBar() const;
    QLabel* titleLabel() const { return title_; }
    QMenu* systemMenu() const { return systemMenu_; }  // null without one

    // The largest dialog whose frame fits into an area of `area`.
    QSize largestDialogSize(const QSize& area) const;
    // Gives the dialog a fixed size and the frame the size around it.
    void setDialogSize(const QSize& size);
    // Moves the frame's top-left corner to `topLeft`, or as near as keeps it inside its parent.
    void moveWithin(QPoint topLeft);
    // Starts moving the frame with the arrow keys, as the system menu's Move does.
    void startKeyboardMove();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitToDialog();

    QDialog* dialog_;
    DialogTitleBar* titleBar_;
    QLabel* title_;
    QMenu* systemMenu_ = nullptr;
};

// What the user sees of `dialog`: its frame when it lives inside another window, else the
// dialog itself. Null for null.
QWidget* visibleFrame(QWidget* dialog);

}  // namespace qv
