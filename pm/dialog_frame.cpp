// The frame of a dialog inside another window: its title bar, system menu and moving.
#include "pm/dialog_frame.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace qv {

namespace {

// Each arrow key press moves the frame by 8 pixels, then moveWithin clamps the result to the
// parent.
constexpr int KEYBOARD_STEP = 8;  // pixels per arrow key while moving with the keyboard
// frameWidth() follows from this line width and the frame style, and every size calculation below
// subtracts it on each side.
constexpr int FRAME_LINE_WIDTH = 2;

}  // namespace

// The title bar: dragging it moves the frame; while the frame moves with the keyboard, the
// bar has the keyboard, so the dialog's focus stays where it was.
class DialogTitleBar : public QWidget {
public:
    explicit DialogTitleBar(DialogFrame* frame) : QWidget(frame), frame_(frame) {
        setAutoFillBackground(true);
        // With the label's HighlightedText colour this draws the bar in the palette's highlight
        // colours.
        setBackgroundRole(QPalette::Highlight);
    }
    ~DialogTitleBar() override {
        // Gives up a keyboard grab that is still held when the bar is destroyed in the middle of a
        // keyboard move.
        if (keyboardMoving_) releaseKeyboard();
    }

    void startKeyboardMove() {
        // The start position is what Escape returns to; grabbing the keyboard sends every key to
        // the bar, so the dialog's controls keep their focus and receive no arrows.
        keyboardStart_ = frame_->pos();
        keyboardMoving_ = true;
        grabKeyboard();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // Any mouse press ends a keyboard move and keeps the position reached so far.
        if (keyboardMoving_) endKeyboardMove(true);
        if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
        frame_->raise();
        // Example: pointer at global (300,200) with the frame at (100,50) gives grip (200,150);
        // moving the pointer to (310,205) puts the frame at (110,55).
        grip_ = event->globalPosition().toPoint() - frame_->pos();
        dragging_ = true;
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // The pointer's movement carries over to the frame one for one, and moveWithin keeps it
        // inside the parent.
        if (dragging_) frame_->moveWithin(event->globalPosition().toPoint() - grip_);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) dragging_ = false;
    }
    void keyPressEvent(QKeyEvent* event) override {
        // While moving, every key other than the arrows, Enter and Escape is swallowed rather than
        // passed on.
        if (!keyboardMoving_) return QWidget::keyPressEvent(event);
        QPoint step;
        switch (event->key()) {
        case Qt::Key_Left: step = QPoint(-KEYBOARD_STEP, 0); break;
        case Qt::Key_Right: step = QPoint(KEYBOARD_STEP, 0); break;
        case Qt::Key_Up: step = QPoint(0, -KEYBOARD_STEP); break;
        case Qt::Key_Down: step = QPoint(0, KEYBOARD_STEP); break;
        case Qt::Key_Return:
        case Qt::Key_Enter: endKeyboardMove(true); return;
        case Qt::Key_Escape: endKeyboardMove(false); return;
        default: return;
        }
        frame_->moveWithin(frame_->pos() + step);
    }
    // Hiding ends a keyboard move, keeping its position, and forgets a drag whose release may
    // never arrive.
    void hideEvent(QHideEvent* event) override {
        if (keyboardMoving_) endKeyboardMove(true);
        dragging_ = false;
        QWidget::hideEvent(event);
    }

private:
    void endKeyboardMove(bool keep) {
        keyboardMoving_ = false;
        releaseKeyboard();
        // Escape returns to where the move started, clamped again in case the parent has shrunk
        // since.
        if (!keep) frame_->moveWithin(keyboardStart_);
    }

    DialogFrame* frame_;
    QPoint grip_;  // the pointer's global position minus the frame's position
    bool dragging_ = false;
    QPoint keyboardStart_;
    bool keyboardMoving_ = false;
};

DialogFrame::DialogFrame(QDialog* dialog, QWidget* parent, bool withSystemMenu)
    : QFrame(parent), dialog_(dialog), titleBar_(new DialogTitleBar(this)), title_(new QLabel(titleBar_)) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(FRAME_LINE_WIDTH);
    setAutoFillBackground(true);
    // ShowToParent from the dialog shows the frame later through the event filter.
    hide();  // until the dialog shows

    auto* row = new QHBoxLayout(titleBar_);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(4);
    if (withSystemMenu) {
        systemMenu_ = new QMenu(this);
        connect(systemMenu_->addAction(tr("&Move")), &QAction::triggered, this, &DialogFrame::startKeyboardMove);
        systemMenu_->addSeparator();
        connect(systemMenu_->addAction(tr("&Close")), &QAction::triggered, dialog, &QWidget::close);
        auto* button = new QToolButton(titleBar_);
        button->setIcon(style()->standardIcon(QStyle::SP_TitleBarMenuButton));
        button->setAutoRaise(true);
        // NoFocus keeps a click on the menu button from taking focus away from the dialog's
        // controls.
        button->setFocusPolicy(Qt::NoFocus);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setMenu(systemMenu_);
        row->addWidget(button);
    }
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setForegroundRole(QPalette::HighlightedText);
    // A long title is cut off rather than widening the frame beyond its dialog.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title_->setText(dialog->windowTitle());
    row->addWidget(title_, 1);
    // The title follows every later change of the dialog's window title.
    connect(dialog, &QWidget::windowTitleChanged, title_, &QLabel::setText);

    // Qt::Widget turns the dialog from a window into a plain child drawn inside the frame.
    dialog->setParent(this, Qt::Widget);
    dialog->installEventFilter(this);
    // deleteLater, rather than an immediate delete, lets the destroyed signal finish before the
    // frame goes.
    connect(dialog, &QObject::destroyed, this, &QObject::deleteLater);
    fitToDialog();
}

QWidget* DialogFrame::titleBar() const { return titleBar_; }

QSize DialogFrame::largestDialogSize(const QSize& area) const {
    const int border = frameWidth();
    // Example: border 2, title bar 20 high, area 400x300 gives a 396x276 dialog; areas too small
    // give 0 rather than a negative size.
    return QSize(std::max(0, area.width() - 2 * border),
                 std::max(0, area.height() - titleBar_->sizeHint().height() - 2 * border));
}

void DialogFrame::setDialogSize(const QSize& size) {
    dialog_->setFixedSize(size);
    // Fits the frame at once instead of waiting for the Resize event that the filter also handles.
    fitToDialog();
}

void DialogFrame::moveWithin(QPoint topLeft) {
    if (const QWidget* area = parentWidget()) {
        // Example: parent 500 wide and frame 200 wide limit x to 0..300; a frame wider than its
        // parent is held at 0, so its left edge stays visible.
        topLeft.setX(std::max(0, std::min(topLeft.x(), area->width() - width())));
        topLeft.setY(std::max(0, std::min(topLeft.y(), area->height() - height())));
    }
    move(topLeft);
}

void DialogFrame::startKeyboardMove() { titleBar_->startKeyboardMove(); }

bool DialogFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dialog_) {
        switch (event->type()) {
        // ShowToParent and HideToParent follow the dialog's own show and hide within its parent;
        // the events are passed on, not consumed.
        case QEvent::ShowToParent: show(); break;
        case QEvent::HideToParent: hide(); break;
        case QEvent::Resize: fitToDialog(); break;
        default: break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// The title bar across the top, the dialog below it, the border around both.
void DialogFrame::fitToDialog() {
    const int border = frameWidth();
    const int titleHeight = titleBar_->sizeHint().height();
    // The title bar is exactly as wide as the dialog, so the frame's width is the dialog's plus
    // the two borders.
    titleBar_->setGeometry(border, border, dialog_->width(), titleHeight);
    dialog_->move(border, border + titleHeight);
    resize(dialog_->width() + 2 * border, dialog_->height() + titleHeight + 2 * border);
}

QWidget* visibleFrame(QWidget* dialog) {
    if (dialog == nullptr) return nullptr;
    auto* frame = qobject_cast<DialogFrame*>(dialog->parentWidget());
    // The frame is returned only when it holds this very dialog; any other parent means the dialog
    // is seen as itself.
    return frame != nullptr && frame->dialog() == dialog ? frame : dialog;
}

}  // namespace qv
