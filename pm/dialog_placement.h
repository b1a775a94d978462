// Where a dialog goes when it initializes: centred on its screen, or with its lower
// left corner at the offset that the main window's client area has inside its frame.
// Positions are Qt top-left corners; the rules are stated with a lower-left origin.
#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace qv {

// The top-left corner that centres `dialog` (frame size) on `screen`:
// with a 640x480 screen a 200x100 dialog lands at (220, 190).
QPoint centeredPosition(const QRect& screen, const QSize& dialog);

// The offset of `client` inside its top-level window's frame, measured from the
// frame's lower-left corner to the client's lower-left corner (x right, y up).
QPoint clientAreaOffset(const QWidget* client);

// The top-left corner that puts the lower-left corner of `dialog` at `offset` (x right,
// y up) inside a parent area `parent` (screen or parent widget rectangle).
QPoint lowerLeftPosition(const QRect& parent, const QPoint& offset, const QSize& dialog);

// Moves what is seen of `dialog` (its frame inside a window, else the dialog) by one of
// the two rules (its parent's area, or its screen when it is a top-level window), then
// raises it (activating it only while this program is active, see focus_guard.h).
void placeCentered(QWidget* dialog);
void placeAtClientOffset(QWidget* dialog, const QWidget* mainClient);

}  // namespace qv
