// Tests of showing message boxes: each button set with its buttons, the icon and the
// title of the style, and the answer for the button the user presses.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

#include "pm/message_box.h"
#include "pm/message_box_style.h"
#include "qt_application.h"

namespace qv {
namespace {

// What the box showed, filled in by the timer callback while the box is open.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// Waits (bounded) for the box to appear, records it and presses the button labelled
// `press`, or, failing that, closes it with its first button so that no test hangs.
void pressWhenShown(const QString& press, SeenBox& seen, int attemptsLeft = 100) {
    // The timer fires inside the modal loop of the box that is shown next. That is why it must be
    // armed before the blocking show call.
    QTimer::singleShot(20, [press, &seen, attemptsLeft] {
        // activeModalWidget is not yet a QMessageBox if the box has not opened. In that case a
        // fresh 20 ms timer is armed, up to 100 more times.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            if (attemptsLeft > 0) pressWhenShown(press, seen, attemptsLeft - 1);
            return;
        }
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        QAbstractButton* chosen = nullptr;
        // Records every button label in the box's order; the button whose label equals `press` is
        // the one clicked.
        for (QAbstractButton* button : box->buttons()) {
            seen.buttons << button->text();
            if (button->text() == press) chosen = button;
        }
        // Falls back to the first button so the modal loop still ends when no label matches.
        if (chosen == nullptr) chosen = box->buttons().value(0);
        QTest::mouseClick(chosen, Qt::LeftButton);
    });
}

TEST(MessageBox, ButtonSetsIconsTitlesAndAnswers) {
    // The QApplication comes from the global test environment, which must have run.
    ASSERT_NE(qvtest::application(), nullptr);
    struct Case {
        const char* text;
        const char* keyword;
        QStringList buttons;
        const char* press;
        const char* word;
        QMessageBox::Icon icon;
        const char* title;
    };
    // Each case gives the button labels expected in order, the label to press and the answer word
    // that press must return. Two cases press different buttons of the same box, and "SOMETIMES"
    // is an unknown keyword that yields a single OK.
    const Case cases[] = {
        {"Retry? An ERROR occurred", "retrycancel", {"Retry", "Cancel"}, "Retry", "RETRY", QMessageBox::Critical,
         "Error!"},
        {"Saved.", "OK", {"OK"}, "OK", "OK", QMessageBox::NoIcon, "Notification:"},
        {"Saved.", "OKCANCEL", {"OK", "Cancel"}, "Cancel", "CANCEL", QMessageBox::NoIcon, "Notification:"},
        {"a warning", "ABORTRETRYIGNORE", {"Abort", "Retry", "Ignore"}, "Ignore", "IGNORE", QMessageBox::Warning,
         "Warning!"},
        {"a warning", "ABORTRETRYIGNORE", {"Abort", "Retry", "Ignore"}, "Abort", "ABORT", QMessageBox::Warning,
         "Warning!"},
        {"Go on?", "YESNO", {"Yes", "No"}, "No", "NO", QMessageBox::Question, "Question?"},
        {"Go on?", "YESNOCANCEL", {"Yes", "No", "Cancel"}, "Yes", "YES", QMessageBox::Question, "Question?"},
        {"Stop", "CANCEL", {"Cancel"}, "Cancel", "CANCEL", QMessageBox::NoIcon, "Notification:"},
        {"Go", "ENTER", {"Enter"}, "Enter", "ENTER", QMessageBox::NoIcon, "Notification:"},
        {"Go", "ENTERCANCEL", {"Enter", "Cancel"}, "Enter", "ENTER", QMessageBox::NoIcon, "Notification:"},
        {"Go", "SOMETIMES", {"OK"}, "OK", "OK", QMessageBox::NoIcon, "Notification:"},
    };
    for (const Case& c : cases) {
        SeenBox seen;
        // Armed first, because showMessageBox blocks until a button is pressed.
        pressWhenShown(c.press, seen);
        const int answer = showMessageBox(c.text, messageBoxStyle(c.text, c.keyword));
        EXPECT_EQ(messageBoxAnswerWord(answer), c.word) << c.text << " " << c.keyword;
        EXPECT_EQ(seen.buttons, c.buttons) << c.keyword;
        EXPECT_EQ(seen.icon, c.icon) << c.text;
        EXPECT_EQ(seen.title, c.title) << c.text;
        // The shown text is compared with the original; the upper-casing is used only to choose
        // the icon.
        EXPECT_EQ(seen.text, c.text) << "the box shows the text as sent";
    }
}

TEST(MessageBox, OwnTitleAndEscape) {
    SeenBox seen;
    pressWhenShown("Yes", seen);
    // This overload takes the title explicitly instead of deriving it from the icon.
    // MB_ICONEXCLAMATION still shows as the Warning icon.
    EXPECT_EQ(showMessageBox("Close anyway?", "Closing...", MB_YESNO | MB_ICONEXCLAMATION), MBID_YES);
    EXPECT_EQ(seen.title, "Closing...");
    EXPECT_EQ(seen.icon, QMessageBox::Warning);

    // Escape answers Cancel where there is one.
    QTimer::singleShot(50, [] {
        // Sends Escape to whatever modal widget is active, and does nothing if none is.
        if (QWidget* box = QApplication::activeModalWidget()) QTest::keyClick(box, Qt::Key_Escape);
    });
    // Escape on an OK/Cancel box yields MBID_CANCEL.
    EXPECT_EQ(showMessageBox("x", MB_OKCANCEL), MBID_CANCEL);
}

}  // namespace
}  // namespace qv
