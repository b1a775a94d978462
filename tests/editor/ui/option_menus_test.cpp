// The Options and Mode menus in-process: the colour items and "Dark", Fill only with
// Line Lengths, tab width and auto-indent, Goto jumps, Set Dimensions' lists, and Save
// Options read back at the next window with a damaged entry falling back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QLineEdit>

#include "editor/ui/editor_options.h"
#include "editor/ui/editor_window.h"
#include "editor/ui/option_dialogs.h"
#include "editor/ui/saved_modes.h"
#include "editor/ui/saved_options.h"
#include "pm/user_profile.h"
#include "ui_test_support.h"

namespace qv {
namespace {

std::vector<std::string> numberedLines(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

TEST(OptionMenus, ColourItemsDarkAndFillFollowTheRules) {
    EditorSession session;
    qvtest::fillSession(session, {"abc"});
    EditorWindow window(session);
    // Colour items are numbered from FOREGROUND_ITEM_BASE, so base + 1 selects colour 1; with
    // colour 1 chosen the Dark item is enabled, while choosing black below disables it.
    window.runCommand(FOREGROUND_ITEM_BASE + 1);  // Blue
    EXPECT_EQ(session.display.foreground, 1);
    EXPECT_TRUE(window.optionItem(FOREGROUND_DARK_ITEM)->isEnabled());
    // Dark turns colour 1 into 9, and a second press turns it back into 1, so Dark toggles between
    // the two forms of one colour.
    window.runCommand(FOREGROUND_DARK_ITEM);
    EXPECT_EQ(session.display.foreground, 9);
    // Both the base colour's item and Dark stay checked, so colour 9 shows in the menu as item 1
    // plus the Dark mark.
    EXPECT_TRUE(window.optionItem(FOREGROUND_ITEM_BASE + 1)->isChecked());
    EXPECT_TRUE(window.optionItem(FOREGROUND_DARK_ITEM)->isChecked());
    window.runCommand(FOREGROUND_DARK_ITEM);
    EXPECT_EQ(session.display.foreground, 1);
    // Choosing black disables Dark and unchecks the former base item, since only one colour item
    // is checked at a time.
    window.runCommand(FOREGROUND_ITEM_BASE + COLOUR_BLACK);
    EXPECT_FALSE(window.optionItem(FOREGROUND_DARK_ITEM)->isEnabled());
    EXPECT_FALSE(window.optionItem(FOREGROUND_ITEM_BASE + 1)->isChecked());
    // The background has its own colour items and Dark item: 15 with Dark becomes 8, and the
    // foreground chosen above stays black.
    window.runCommand(BACKGROUND_ITEM_BASE + 15);  // Gray, then Dark: dark grey
    window.runCommand(BACKGROUND_DARK_ITEM);
    EXPECT_EQ(session.display.background, 8);
    EXPECT_TRUE(window.optionItem(BACKGROUND_ITEM_BASE + 15)->isChecked());
    EXPECT_EQ(session.display.foreground, COLOUR_BLACK);

    // The window updates the Fill submenu's enabled state when the Options menu is about to show,
    // so the signal is emitted by hand before each check.
    emit window.optionsMenu()->aboutToShow();
    QAction* fill = nullptr;
    // The Fill entry is found as the Colour menu action that has a submenu and the text F&ill.
    for (QAction* action : window.colourMenu()->actions())
        if (action->menu() != nullptr && action->text() == QStringLiteral("F&ill")) fill = action;
    ASSERT_NE(fill, nullptr);
    EXPECT_FALSE(fill->menu()->isEnabled());
    // Fill stays disabled while Line Lengths is off, and it becomes enabled once CMD_LINE_LENGTHS
    // turns lineLengths on and the menu is shown again.
    window.runCommand(CMD_LINE_LENGTHS);
    EXPECT_TRUE(session.display.lineLengths);
    emit window.optionsMenu()->aboutToShow();
    EXPECT_TRUE(fill->menu()->isEnabled());
}

TEST(OptionMenus, TabWidthAutoIndentAndColumnsOn) {
    EditorSession session;
    qvtest::fillSession(session, {"abc"});
    EditorWindow window(session);
    // Tab width items are consecutive from CMD_TAB_WIDTH_3, so CMD_TAB_WIDTH_3 + 1 is width 4,
    // which is checked in a new window.
    EXPECT_TRUE(window.optionItem(CMD_TAB_WIDTH_3 + 1)->isChecked());  // 4
    // Choosing width 8 moves the single check mark from width 4 to width 8.
    window.runCommand(CMD_TAB_WIDTH_8);
    EXPECT_EQ(session.display.tabWidth, 8);
    EXPECT_TRUE(window.optionItem(CMD_TAB_WIDTH_8)->isChecked());
    EXPECT_FALSE(window.optionItem(CMD_TAB_WIDTH_3 + 1)->isChecked());
    // Auto-indent starts on, so one CMD_AUTO_INDENT turns it off.
    window.runCommand(CMD_AUTO_INDENT);
    EXPECT_FALSE(session.display.autoIndent);
    // The height is read before the ruler is turned on; a taller size hint afterwards shows that
    // the ruler took room in the view.
    const int height = window.view()->sizeHint().height();
    window.runCommand(CMD_COLUMNS_ON);
    EXPECT_TRUE(session.display.columnsRuler);
    EXPECT_GT(window.view()->sizeHint().height(), height);
}

TEST(GotoDialog, JumpsAgainAndAgainAndRefusesLinesBelowOne) {
    EditorSession session;
    qvtest::fillSession(session, numberedLines(200));
    EditorWindow window(session);
    window.show();
    session.view.cursorLine = 5;
    GotoChoice chosen = GotoChoice::None;
    std::string field;
    // The callback runs on each OK click while the dialog stays open, so one dialog serves several
    // jumps; gotoLine gets the choice, the field text, the current cursor line and the 200-line
    // length, and the view moves only when it returns a line.
    GotoDialog dialog(&window, session.view.cursorLine, [&](GotoChoice choice, const std::string& text) {
        chosen = choice;
        field = text;
        if (const auto line = gotoLine(choice, text, session.view.cursorLine, 200)) window.view()->goToLine(*line);
    });
    // The line field starts with the cursor's line, 5, and no choice is selected yet.
    EXPECT_EQ(dialog.lineField()->text(), QStringLiteral("5"));
    EXPECT_EQ(dialog.choice(), GotoChoice::None);
    dialog.choices()->button(786)->click();
    dialog.lineField()->setText(QString());
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    dialog.lineField()->setText(QStringLiteral("120"));
    dialog.okButton()->click();
    EXPECT_EQ(session.view.cursorLine, 120);
    EXPECT_EQ(session.document->topLine, 120u);
    dialog.lineField()->setText(QStringLiteral("0"));
    dialog.okButton()->click();
    EXPECT_EQ(session.view.cursorLine, 120);
    dialog.choices()->button(785)->click();
    EXPECT_FALSE(dialog.lineField()->isEnabled());
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    dialog.okButton()->click();
    EXPECT_EQ(chosen, GotoChoice::BottomOfFile);
    EXPECT_EQ(session.view.cursorLine, 200);
    // Placed over the frame's top-right corner, reaching beyond it.
    EXPECT_GE(dialog.frameGeometry().right(), window.frameGeometry().right());
    EXPECT_LE(dialog.frameGeometry().top(), window.frameGeometry().top());
}

TEST(DimensionsDialog, OffersTheStepsUpToTheLargestAndShowsTheCurrent) {
    QWidget parent;
    // The current size is 24 rows by 80 columns and the largest is 40 by 95; the spin boxes start
    // at the current size.
    DimensionsDialog dialog(&parent, {24, 80}, {40, 95});
    EXPECT_EQ(dialog.rowsBox()->value(), 24);
    // The next offered row count after 24 is 26, and a step of 100 stops at the largest, 40.
    dialog.rowsBox()->stepBy(1);
    EXPECT_EQ(dialog.rowsBox()->value(), 26);
    dialog.rowsBox()->stepBy(100);
    EXPECT_EQ(dialog.rowsBox()->value(), 40);
    // A step of -100 stops at the smallest offered column count, 40; three steps up from there
    // reach 55, so the column counts in that range are 5 apart.
    dialog.columnsBox()->stepBy(-100);
    EXPECT_EQ(dialog.columnsBox()->value(), 40);
    dialog.columnsBox()->stepBy(3);
    EXPECT_EQ(dialog.chosen().rows, 40);
    EXPECT_EQ(dialog.chosen().columns, 55);
}

TEST(SavedOptions, SaveOptionsComesBackAndADamagedEntryFallsBack) {
    DisplaySettings saved;
    saved.rows = 20;
    saved.columns = 60;
    saved.foreground = 12;
    saved.font = FontChoice{"Monospace", 15};
    saved.tabWidth = 7;
    saved.autoIndent = false;
    // Saves the settings to the profile, and the next loadSavedOptions into fresh settings reads
    // them back.
    saveOptions(saved, 9);
    DisplaySettings loaded;
    loadSavedOptions(loaded);
    EXPECT_EQ(loaded.rows, 20);
    EXPECT_EQ(loaded.columns, 60);
    EXPECT_EQ(loaded.foreground, 12);
    EXPECT_EQ(loaded.font.face, "Monospace");
    EXPECT_EQ(loaded.font.pixelSize, 15);
    EXPECT_EQ(loaded.tabWidth, DEFAULT_TAB_WIDTH);  // not saved
    // Auto-indent is not kept either: false was saved, and the default true comes back.
    EXPECT_TRUE(loaded.autoIndent);

    // Only the dimensions entry is overwritten, with three bytes that no longer read back as
    // dimensions.
    writeProfileEntry(EDITOR_PROFILE_APPLICATION, DIMENSIONS_KEY, QByteArray("\x01\x02\x03", 3));
    DisplaySettings damaged;
    loadSavedOptions(damaged);
    // The damaged entry is ignored, and rows and columns fall back to their defaults.
    EXPECT_EQ(damaged.rows, DEFAULT_ROWS);
    EXPECT_EQ(damaged.columns, DEFAULT_COLUMNS);
    EXPECT_EQ(damaged.foreground, 12);  // the other entries still count
}

}  // namespace
}  // namespace qv
