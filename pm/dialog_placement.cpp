// Placing a dialog when it initializes: centred on its screen or at the client offset.
#include "pm/dialog_placement.h"

#include <QScreen>
#include <QWidget>

#include "pm/dialog_frame.h"
#include "pm/focus_guard.h"

namespace qv {

namespace {

// The area a dialog is placed in: its parent widget's, or its screen's.
QRect placementArea(const QWidget* dialog) {
    // A child is placed in its parent's own rectangle, whose origin is (0,0) as move() expects for
    // a child; a window uses its screen's geometry, and with no screen an empty rectangle at the
    // origin.
    if (!dialog->isWindow() && dialog->parentWidget() != nullptr) return dialog->parentWidget()->rect();
    const QScreen* screen = dialog->screen();
    return screen != nullptr ? screen->geometry() : QRect();
}

}  // namespace

QPoint centeredPosition(const QRect& screen, const QSize& dialog) {
    // Integer division rounds odd leftovers down. Example: an 800x600 area and a 300x200 dialog
    // give offset (250,200), which lowerLeftPosition turns into top-left (250, 600-200-200 = 200).
    const QPoint lowerLeft((screen.width() - dialog.width()) / 2, (screen.height() - dialog.height()) / 2);
    return lowerLeftPosition(screen, lowerLeft, dialog);
}

QPoint clientAreaOffset(const QWidget* client) {
    if (client == nullptr) return {};
    const QWidget* frame = client->window();
    const QRect frameRect = frame->frameGeometry();
    const QRect clientRect(client->mapToGlobal(QPoint(0, 0)), client->size());
    // The y difference is taken bottom minus bottom, so it grows upward, matching the lower-left
    // convention.
    return QPoint(clientRect.left() - frameRect.left(), frameRect.bottom() - clientRect.bottom());
}

QPoint lowerLeftPosition(const QRect& parent, const QPoint& offset, const QSize& dialog) {
    // Flips y: with parent top 0 and height 480, offset y 30 and a dialog 100 high, the top edge
    // lands at 480-30-100 = 350.
    return QPoint(parent.left() + offset.x(), parent.top() + parent.height() - offset.y() - dialog.height());
}

void placeCentered(QWidget* dialog) {
    QWidget* frame = visibleFrame(dialog);
    if (frame == nullptr) return;
    // frameGeometry includes a top-level window's decorations, so the whole visible window is what
    // gets centred.
    frame->move(centeredPosition(placementArea(frame), frame->frameGeometry().size()));
    raiseWindow(frame);
}

void placeAtClientOffset(QWidget* dialog, const QWidget* mainClient) {
    QWidget* frame = visibleFrame(dialog);
    if (frame == nullptr) return;
    frame->move(lowerLeftPosition(placementArea(frame), clientAreaOffset(mainClient), frame->frameGeometry().size()));
    raiseWindow(frame);
}

}  // namespace qv
