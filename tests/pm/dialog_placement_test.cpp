// Tests of dialog placement: centred on the screen, or at the main window's client
// offset with a lower-left origin.
#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include "pm/dialog_placement.h"
#include "qt_application.h"

namespace qv {
namespace {

TEST(DialogPlacement, Formulas) {
    // Each coordinate is the free space halved: (640 - 200) / 2 = 220 and (480 - 100) / 2 = 190.
    EXPECT_EQ(centeredPosition(QRect(0, 0, 640, 480), QSize(200, 100)), QPoint(220, 190));
    // With an odd height the halving is done from the bottom: (481 - 100) / 2 = 190 below, which
    // leaves 481 - 100 - 190 = 191 above; the odd width gives 441 / 2 = 220.
    EXPECT_EQ(centeredPosition(QRect(0, 0, 641, 481), QSize(200, 100)), QPoint(220, 191))
        << "rounded as from the lower left";
    EXPECT_EQ(centeredPosition(QRect(1000, 0, 640, 480), QSize(200, 100)), QPoint(1220, 190));
    // The offset counts up from the screen's bottom, so y = 480 - 30 - 100 = 350, while x is used
    // as given.
    EXPECT_EQ(lowerLeftPosition(QRect(0, 0, 640, 480), QPoint(4, 30), QSize(200, 100)), QPoint(4, 350));
}

TEST(DialogPlacement, MovesRealDialogs) {
    ASSERT_NE(qvtest::application(), nullptr);
    QWidget dialog;
    dialog.setFixedSize(200, 100);
    dialog.show();
    // Waiting for exposure lets the frame geometry settle before placement reads it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 2000));
    placeCentered(&dialog);
    const QRect screen = dialog.screen()->geometry();
    // The frame's top-left, sized by the whole frame, is what must land on the centred point.
    EXPECT_EQ(dialog.frameGeometry().topLeft(), centeredPosition(screen, dialog.frameGeometry().size()));

    // The client offset: a main window whose client sits below a 30-pixel header.
    QWidget mainWindow;
    auto* layout = new QVBoxLayout(&mainWindow);
    layout->setContentsMargins(0, 30, 0, 0);
    auto* client = new QWidget;
    layout->addWidget(client);
    mainWindow.resize(300, 200);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow, 2000));
    const QPoint offset = clientAreaOffset(client);
    // The x offset is the client's left edge within the main window plus the width of the frame's
    // left border, the gap between geometry().x() and frameGeometry().x().
    EXPECT_EQ(offset.x(), client->mapTo(&mainWindow, QPoint(0, 0)).x() + mainWindow.geometry().x() -
                              mainWindow.frameGeometry().x());
    // The y offset is the distance from the frame's bottom edge up to the client's last row, which
    // gives a lower-left origin.
    EXPECT_EQ(offset.y(), mainWindow.frameGeometry().bottom() - client->mapToGlobal(QPoint(0, client->height() - 1)).y());

    QWidget child(client);
    child.setFixedSize(50, 40);
    placeAtClientOffset(&child, client);
    // The child sits offset.x from the client's left and offset.y above its bottom, so its top is
    // the client height minus offset.y minus its own 40 pixels.
    EXPECT_EQ(child.pos(), QPoint(offset.x(), client->height() - offset.y() - 40));
}

}  // namespace
}  // namespace qv
