// Tests of the busy state: the wait pointer over the program's windows, mouse button 1
// swallowed in the main window while busy and working again afterwards; other buttons,
// keys and message boxes pass.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "pm/busy_pointer.h"
#include "qt_application.h"

namespace qv {
namespace {

// Counts presses by button: index 0 for the left button, index 1 for any other.
class PressCounter : public QWidget {
public:
    int presses[2] = {0, 0};  // left, right
protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++presses[event->button() == Qt::LeftButton ? 0 : 1];
    }
};

TEST(BusyPointer, SwallowsButtonOneInTheMainWindowWhileBusy) {
    ASSERT_NE(qvtest::application(), nullptr);
    QMainWindow window;
    window.resize(200, 100);
    auto* button = new QPushButton("Press", &window);
    button->setGeometry(10, 10, 80, 30);
    auto* counter = new PressCounter;
    counter->setParent(&window);
    counter->setGeometry(100, 10, 80, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 2000));
    QSignalSpy clicked(button, &QPushButton::clicked);

    EXPECT_FALSE(isBusy());
    // Setting busy twice is not counted: the single setBusy(false) below ends the busy state and
    // leaves no override cursor.
    setBusy(true);
    setBusy(true);
    EXPECT_TRUE(isBusy());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // A click and a double click on the push button and a left click on the counter are all
    // swallowed; only the right click gets through.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseDClick(button, Qt::LeftButton);
    QTest::mouseClick(counter, Qt::LeftButton);
    QTest::mouseClick(counter, Qt::RightButton);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(counter->presses[0], 0);
    EXPECT_EQ(counter->presses[1], 1) << "only button 1 is swallowed";
    button->setFocus();
    // Keys still reach a widget while busy, so Space clicks the focused button.
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 1) << "keys still work";

    setBusy(false);
    EXPECT_FALSE(isBusy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 2);
    // Clearing the busy state again when not busy changes nothing and sets no cursor.
    setBusy(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(BusyPointer, AMessageBoxStaysUsableWithTheMouse) {
    ASSERT_NE(qvtest::application(), nullptr);
    // A dialog rather than the main window: button 1 must still work in it while busy.
    QDialog box;
    box.resize(200, 100);
    auto* ok = new QPushButton("OK", &box);
    ok->setGeometry(10, 10, 80, 30);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, 2000));
    QSignalSpy clicked(ok, &QPushButton::clicked);
    setBusy(true);
    QTest::mouseClick(ok, Qt::LeftButton);
    setBusy(false);
    EXPECT_EQ(clicked.count(), 1);
}

}  // namespace
}  // namespace qv
