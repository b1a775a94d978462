// Tests of a constrained dialog's frame inside its holding window: title, system menu,
// no minimize button, clipping, moving by mouse and keyboard, showing and hiding.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "pm/controls.h"
#include "pm/dialog_frame.h"
#include "pm/template_dialog.h"
#include "qt_application.h"
#include "template_bytes.h"

namespace qv {
namespace {

// Collects the texts of a menu's actions, skipping separators, so the test compares just the
// entries.
QStringList actionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) texts << action->text();
    }
    return texts;
}

class ConstrainedTemplateDialog : public testing::Test {
protected:
    // The client is shown first because the dialog is created constrained (true) inside it;
    // visibleFrame gives the DialogFrame that holds the dialog.
    void SetUp() override {
        client.resize(400, 300);
        client.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&client, 2000));
        qvtest::TemplateBytes bytes("Framed Title", 1001, 100, 60, FCF_TITLEBAR | FCF_SYSMENU);
        bytes.add({WC_ENTRYFIELD, WS_VISIBLE | WS_TABSTOP, 5, "text", 5, 30, 80, 10});
        Status status;
        dialog = createDialogFromTemplate(bytes.bytes(), &client, true, status);
        ASSERT_NE(dialog, nullptr);
        frame = qobject_cast<DialogFrame*>(visibleFrame(dialog));
        ASSERT_NE(frame, nullptr);
    }

    QWidget client;
    TemplateDialog* dialog = nullptr;  // owned by its frame, which the client owns
    DialogFrame* frame = nullptr;
};

TEST_F(ConstrainedTemplateDialog, FrameShowsAndHidesWithTheDialog) {
    // The frame stays hidden until its dialog is shown.
    EXPECT_FALSE(frame->isVisible());
    dialog->show();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(dialog->isVisible());
    dialog->hide();
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(ConstrainedTemplateDialog, TitleBarShowsTheDialogsTitle) {
    dialog->show();
    EXPECT_TRUE(frame->titleBar()->isVisible());
    EXPECT_TRUE(frame->titleLabel()->isVisible());
    EXPECT_EQ(frame->titleLabel()->text(), "Framed Title");
    EXPECT_GT(frame->titleBar()->height(), 0);
    // The title bar lies above the dialog, inside the frame.
    EXPECT_LE(frame->titleBar()->geometry().bottom(), dialog->geometry().top());
    // Retitling the dialog updates the frame's title label.
    dialog->setWindowTitle(QStringLiteral("Renamed"));
    EXPECT_EQ(frame->titleLabel()->text(), "Renamed");
}

TEST_F(ConstrainedTemplateDialog, SystemMenuHasMoveAndCloseAndThereIsNoMinimizeButton) {
    ASSERT_NE(frame->systemMenu(), nullptr);
    EXPECT_EQ(actionTexts(frame->systemMenu()), (QStringList{"&Move", "&Close"}));
    // The frame itself has no tool buttons as direct children; the title bar has exactly one, the
    // system menu's.
    const QList<QToolButton*> buttons = frame->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    const QList<QToolButton*> barButtons = frame->titleBar()->findChildren<QToolButton*>();
    EXPECT_TRUE(buttons.isEmpty());
    ASSERT_EQ(barButtons.size(), 1);  // the system menu's, and no minimize button
    EXPECT_EQ(barButtons[0]->menu(), frame->systemMenu());
    EXPECT_FALSE(frame->isWindow()) << "a window of the desktop would get the desktop's buttons";
}

TEST_F(ConstrainedTemplateDialog, SystemMenuCloseEndsTheDialogAsEscapeDoes) {
    dialog->show();
    QSignalSpy rejected(dialog, &QDialog::rejected);
    // Close is the last action; triggering it rejects the dialog as Escape does and hides both
    // dialog and frame.
    frame->systemMenu()->actions().last()->trigger();
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(ConstrainedTemplateDialog, FrameLiesWithinTheClientAreaAndIsFoundThere) {
    dialog->show();
    EXPECT_TRUE(client.rect().contains(frame->geometry()));
    EXPECT_EQ(findDialog(1001, &client), dialog);
    // moveWithin keeps the frame inside the client: asking for (-50, 1000) puts it at x 0 with its
    // bottom on the client's last row.
    frame->moveWithin(QPoint(-50, 1000));
    EXPECT_EQ(frame->geometry().bottomLeft(), QPoint(0, client.height() - 1));
    // Asking for (1000, -50) puts it in the top-right corner.
    frame->moveWithin(QPoint(1000, -50));
    EXPECT_EQ(frame->geometry().topRight(), QPoint(client.width() - 1, 0));
}

TEST_F(ConstrainedTemplateDialog, DraggingTheTitleBarMovesTheFrameWithinTheClientArea) {
    dialog->show();
    frame->move(10, 10);
    QWidget* bar = frame->titleBar();
    // The grip lies near the bar's right end; dragging it by (50, 40) from (10, 10) moves the
    // frame to (60, 50) before the button is released.
    const QPoint grip(bar->width() - 5, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, grip);
    QTest::mouseMove(bar, grip + QPoint(50, 40));
    EXPECT_EQ(frame->pos(), QPoint(60, 50));
    // A far drag is stopped at the client's bottom-right corner.
    QTest::mouseMove(bar, grip + QPoint(2000, 2000) - QPoint(50, 40));
    EXPECT_EQ(frame->geometry().bottomRight(), QPoint(client.width() - 1, client.height() - 1));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, grip);
    const QPoint released = frame->pos();
    // After release, moving the mouse no longer moves the frame.
    QTest::mouseMove(bar, grip - QPoint(30, 30));
    EXPECT_EQ(frame->pos(), released);
}

TEST_F(ConstrainedTemplateDialog, SystemMenuMoveMovesWithArrowKeysWithoutTakingTheFocus) {
    dialog->show();
    // The client is made active so the key clicks below are delivered.
    QApplication::setActiveWindow(&client);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&client, 2000));
    QWidget* field = dialog->control(5);
    field->setFocus();
    frame->move(100, 100);
    // The first action is Move; each arrow key moves 8 pixels, so Right and Down from (100, 100)
    // give (108, 108).
    frame->systemMenu()->actions().first()->trigger();
    QTest::keyClick(frame->titleBar(), Qt::Key_Right);
    QTest::keyClick(frame->titleBar(), Qt::Key_Down);
    EXPECT_EQ(frame->pos(), QPoint(108, 108));
    QTest::keyClick(frame->titleBar(), Qt::Key_Escape);
    EXPECT_EQ(frame->pos(), QPoint(100, 100)) << "Escape puts it back";
    frame->systemMenu()->actions().first()->trigger();
    // Left and then Return keep the moved position, (92, 100).
    QTest::keyClick(frame->titleBar(), Qt::Key_Left);
    QTest::keyClick(frame->titleBar(), Qt::Key_Return);
    EXPECT_EQ(frame->pos(), QPoint(92, 100)) << "Enter keeps it";
    // The keyboard grab ends, and the entry field keeps the focus it had before the move.
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(ConstrainedTemplateDialog, FrameGoesWithItsDialog) {
    const QPointer<DialogFrame> held(frame);
    // The frame's removal can be deferred, so pending deferred deletions are run before checking
    // that the frame is gone.
    delete dialog;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(held.isNull());
}

}  // namespace
}  // namespace qv
