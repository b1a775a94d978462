// The product information dialog with the agent's own picture drawn in place.
#include "product_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "agent/agent_messages.h"

namespace qv {

namespace {

// Side of the square picture, in pixels. The letter's pixel size comes from it: 48 * 2 / 3 = 32.
constexpr int PICTURE_SIDE = 48;

// The agent's picture: a rounded tile with the letter Q.
QPixmap agentPicture() {
    QPixmap picture(PICTURE_SIDE, PICTURE_SIDE);
    // The picture is filled transparent first, so the area outside the rounded corners stays
    // see-through.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0, 64, 128));
    painter.setPen(Qt::NoPen);
    // The tile is inset one pixel on each side (from 1 to 47) with 8-pixel corner radii, so its
    // antialiased edges are not clipped.
    painter.drawRoundedRect(picture.rect().adjusted(1, 1, -1, -1), 8, 8);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(PICTURE_SIDE * 2 / 3);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Q"));
    return picture;
}

}  // namespace

// Blocks until the dialog closes. The dialog lives on the stack, and its child labels and layouts
// are deleted with it. The exec result is not used.
void runProductDialog(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("1001"));
    dialog.setWindowTitle(QString::fromLatin1(PRODUCT_TITLE));
    dialog.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* column = new QVBoxLayout(&dialog);
    auto* top = new QHBoxLayout;
    auto* picture = new QLabel(&dialog);
    // The object name lets the picture label be found by its id.
    picture->setObjectName(QStringLiteral("1008"));
    picture->setPixmap(agentPicture());
    top->addWidget(picture);
    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel(QString::fromLatin1(AGENT_TITLE), &dialog));
    texts->addWidget(new QLabel(QString::fromLatin1(VERSION_LINE), &dialog));
    top->addLayout(texts);
    column->addLayout(top);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    // OK is the default button, so Enter closes the dialog through accept.
    ok->setDefault(true);
    column->addWidget(ok, 0, Qt::AlignHCenter);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.exec();
}

}  // namespace qv
