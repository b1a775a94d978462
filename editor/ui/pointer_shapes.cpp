// The editor's own mouse pointers as 32 x 32 bitmaps; see pointer_shapes.h.
#include "editor/ui/pointer_shapes.h"

#include <QBitmap>
#include <QPainter>
#include <QPolygon>

namespace qv {

namespace {

constexpr int SIZE = 32;

// Draws the shape twice: in the mask (what shows) and in the bitmap (black where set).
// The mask is one pixel wider all round, so the black shape has a white rim.
template <typename Draw>
QCursor drawnPointer(Draw draw, int hotX, int hotY) {
    QBitmap bitmap(SIZE, SIZE);
    QBitmap mask(SIZE, SIZE);
    bitmap.fill(Qt::color0);
    mask.fill(Qt::color0);
    {
        QPainter painter(&mask);
        painter.setPen(QPen(Qt::color1, 3));
        painter.setBrush(Qt::color1);
        draw(painter);
    }
    {
        QPainter painter(&bitmap);
        painter.setPen(QPen(Qt::color1, 1));
        painter.setBrush(Qt::color1);
        draw(painter);
    }
    return QCursor(bitmap, mask, hotX, hotY);
}

}  // namespace

QCursor programPointer(ProgramPointer pointer) {
    switch (pointer) {
    case ProgramPointer::Prefix:
        // A pencil pointing down-left: line commands are typed here.
        return drawnPointer(
            [](QPainter& p) {
                p.drawPolygon(QPolygon({QPoint(1, 14), QPoint(4, 8), QPoint(11, 1), QPoint(14, 4), QPoint(7, 11)}));
            },
            1, 14);
    case ProgramPointer::Indicator:
        // Two arrows round a bar: a click switches the indicator.
        return drawnPointer(
            [](QPainter& p) {
                p.drawRect(6, 1, 3, 14);
                p.drawPolygon(QPolygon({QPoint(1, 5), QPoint(5, 2), QPoint(5, 8)}));
                p.drawPolygon(QPolygon({QPoint(14, 11), QPoint(10, 8), QPoint(10, 14)}));
            },
            7, 8);
    case ProgramPointer::Numbers:
        // An arrow pointing right, at a line or a column.
        return drawnPointer(
            [](QPainter& p) {
                p.drawRect(1, 6, 8, 3);
                p.drawPolygon(QPolygon({QPoint(8, 2), QPoint(14, 7), QPoint(8, 12)}));
            },
            14, 7);
    }
    return QCursor(Qt::ArrowCursor);
}

}  // namespace qv
