// The information windows of qvconn and its icon.
#include "conn/ui/info_dialogs.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "conn/attach.h"
#include "pm/controls.h"
#include "pm/message_box.h"
#include "pm/message_box_style.h"

#ifndef QUORVANE_VERSION
// This is used only when the build defines no version. It must be a string literal, because it is
// joined to the product text by literal concatenation.
#define QUORVANE_VERSION "1.0"
#endif

namespace qv {
namespace {

// The workstation: a screen on a stand, with a link running off to the client's host.
QPixmap programPicture(int side) {
    // The picture is drawn on a 32-by-32 grid and scaled to `side`, so each size is painted fresh
    // rather than resampled. For example, side 16 gives a scale of 0.5. The transparent fill
    // leaves everything outside the drawing see-through.
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 32.0, side / 32.0);
    painter.setPen(QPen(QColor(40, 48, 64), 1.2));
    painter.setBrush(QColor(200, 205, 214));
    painter.drawRoundedRect(QRectF(3, 4, 20, 15), 2, 2);
    painter.setBrush(QColor(38, 92, 160));
    painter.drawRect(QRectF(5.5, 6.5, 15, 10));
    painter.setBrush(QColor(200, 205, 214));
    painter.drawRect(QRectF(10, 19, 6, 3));
    painter.drawRoundedRect(QRectF(6, 22, 14, 3), 1, 1);
    // The orange link runs from the right edge of the screen along the top and down to the dot at
    // (29, 27).
    painter.setPen(QPen(QColor(214, 120, 30), 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(23, 11.5), QPointF(29, 11.5));
    painter.drawLine(QPointF(29, 11.5), QPointF(29, 27));
    painter.setBrush(QColor(214, 120, 30));
    painter.drawEllipse(QPointF(29, 27), 2, 2);
    return picture;
}

}  // namespace

QIcon programIcon() {
    QIcon icon;
    // QIcon picks among these pixmaps by the size asked for, so the icon has a sharp 16, 32 and 64
    // pixel form.
    for (int side : {16, 32, 64}) icon.addPixmap(programPicture(side));
    return icon;
}

void showConnectionInformation(uint16_t kind, const std::string& name, QWidget* owner) {
    // The titles are byte strings read as Latin-1, and the text goes through textFromBytes like
    // the program's other byte text.
    showMessageBox(textFromBytes(connectionInformationText(kind, name)), QString::fromLatin1(INFORMATION_TITLE),
                   MB_OK | MB_SYSTEMMODAL | MB_MOVEABLE, owner);
}

ProductInformationDialog::ProductInformationDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Product Information"));
    auto* picture = new QLabel(this);
    picture->setPixmap(programPicture(64));
    auto* text = new QLabel(QStringLiteral("<b>Quorvane Connection (QVCONN)</b><br>Version " QUORVANE_VERSION
                                           "<br><br>Shows the dialogs of one REXX program on this workstation<br>"
                                           "and reports what its user does in them."),
                            this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // The dialog accepts on the box's clicked signal, so any button in it dismisses the dialog;
    // here the only button is OK.
    connect(buttons, &QDialogButtonBox::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addWidget(text);
    // Giving the layout to `this` installs it on the dialog; `top` becomes owned through
    // addLayout, and the labels and buttons are children of the dialog.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
}

void showStartupError(const QString& text) {
    // There is no owner, because this box can appear before the main window exists. Unlike the
    // information box, it is not system-modal.
    showMessageBox(text, QString::fromLatin1(STARTUP_ERROR_TITLE), MB_OK | MB_ICONHAND | MB_MOVEABLE);
}

}  // namespace qv
