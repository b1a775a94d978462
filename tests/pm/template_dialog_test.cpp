// Tests of dialogs created from template bytes: every control kind with its geometry,
// state, font and tab stop; the menu bar and its command ids; the signals that the
// user's clicks, typing and keys produce; refusal of bad templates.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "pm/controls.h"
#include "pm/dialog_frame.h"
#include "pm/template_dialog.h"
#include "qt_application.h"
#include "template_bytes.h"

namespace qv {
namespace {

using qvtest::ControlSpec;

// Controls that are visible and in the tab order.
const uint32_t VISIBLE_TAB = WS_VISIBLE | WS_TABSTOP;
// A presentation-parameter font written as point size, a dot, then the face name. The checks below
// expect 10 points and a fixed pitch.
const char* const MONO = "10.System Monospaced";

// A control's expected rectangle in dialog units, compared after conversion with pixelRect.
struct Placed {
    int id;
    int x, y, cx, cy;
};

// One control of every kind, as the connection program would describe them.
std::vector<uint8_t> sampleDialog(uint32_t frameFlags) {
    // A 200 × 150 dialog-unit dialog with id 1001. The controls follow in tab order.
    qvtest::TemplateBytes bytes("Sample", 1001, 200, 150, frameFlags);
    bytes.add({WC_BUTTON, VISIBLE_TAB | BS_PUSHBUTTON, 10, "~Push", 10, 10, 40, 14});
    bytes.add({WC_ENTRYFIELD, VISIBLE_TAB | ES_AUTOSCROLL | ES_MARGIN | ES_AUTOSIZE, 11, "hello", 60, 10, 60, 12});
    // The text uses CRLF line ends; the widget shows LF and controlText gives CRLF back.
    bytes.add({WC_MLE, VISIBLE_TAB | MLS_BORDER | MLS_VSCROLL | MLS_HSCROLL, 12, "line1\r\nline2", 10, 30, 80, 40,
               PP_FONTNAMESIZE, MONO});
    bytes.add({WC_LISTBOX, VISIBLE_TAB, 13, "", 100, 30, 40, 40, PP_FONTNAMESIZE, MONO});
    bytes.add({WC_LISTBOX, VISIBLE_TAB | LS_MULTIPLESEL, 14, "", 145, 30, 40, 40, PP_FONTNAMESIZE, MONO});
    bytes.add({WC_COMBOBOX, VISIBLE_TAB | CBS_DROPDOWNLIST, 15, "", 10, 80, 60, 50, PP_FONTNAMESIZE, MONO});
    // The check box carries PP_MARKER "16", which markerOf reads back as 16.
    bytes.add({WC_BUTTON, VISIBLE_TAB | BS_AUTOCHECKBOX, 16, "~Check", 80, 80, 50, 10, PP_MARKER, "16"});
    bytes.add({WC_BUTTON, VISIBLE_TAB | BS_AUTORADIOBUTTON, 17, "One", 80, 95, 50, 10});
    bytes.add({WC_BUTTON, VISIBLE_TAB | BS_AUTORADIOBUTTON, 18, "Two", 80, 105, 50, 10});
    bytes.add({WC_STATIC, WS_VISIBLE | SS_TEXT | DT_TEXTATTRS, 19, "Name:", 140, 80, 40, 8});
    bytes.add({WC_ENTRYFIELD, VISIBLE_TAB | ES_AUTOSCROLL | ES_READONLY, 20, "fixed", 140, 95, 50, 12});
    bytes.add({WC_BUTTON, VISIBLE_TAB | WS_DISABLED, 21, "Off", 140, 110, 40, 14});
    // The menu control, id 50, takes its items from menu template bytes given as control data. Its
    // command ids are File 1, Edit 2, More 3, Sub1 4 and Sub&2 5.
    bytes.add({WC_MENU, WS_VISIBLE | MS_ACTIONBAR, 50, "", 0, 140, 200, 10, 0, "",
               qvtest::menuBytes({"~File", "Edit"}, 1, "~More", {"Sub1", "Sub&2"})});
    // The dialog's marker names the menu control's id, which menuMarker() reports.
    bytes.setDialogMarker(50);
    return bytes.bytes();
}

// Creates a top-level dialog (no parent, not constrained) and fails the test on a bad status. The
// returned pointer may still be null, so callers assert on it.
std::unique_ptr<TemplateDialog> create(const std::vector<uint8_t>& bytes) {
    Status status;
    std::unique_ptr<TemplateDialog> dialog(createDialogFromTemplate(bytes, nullptr, false, status));
    EXPECT_TRUE(status.ok()) << status.message;
    return dialog;
}

TEST(TemplateDialog, PixelRectConvertsDialogUnitsWithLowerLeftOrigin) {
    // Dialog units are quarter character widths across and eighth character heights down, counted
    // from the lower left. With a scale of {6, 16} and a height of 100, (8, 0, 40, 8) gives x 12,
    // width 60, height 16 and top 100 − 0 − 16 = 84.
    const DialogUnitScale scale{6, 16};
    EXPECT_EQ(pixelRect(scale, 8, 0, 40, 8, 100), QRect(12, 84, 60, 16));
    // The y of 10 units is 20 pixels and the height of 4 units is 8 pixels, so the top is 100 − 20
    // − 8 = 72.
    EXPECT_EQ(pixelRect(scale, 0, 10, 4, 4, 100), QRect(0, 100 - 20 - 8, 6, 8));
    // 3 × 6 / 4 = 4.5 is truncated to 4. A zero size gives a zero rectangle whose top is 50 − 6 =
    // 44.
    EXPECT_EQ(pixelRect(scale, 3, 3, 0, 0, 50), QRect(4, 44, 0, 0));
}

TEST(TemplateDialog, CreatesEveryControlKindInPlace) {
    ASSERT_NE(qvtest::application(), nullptr);
    // Each frame flag here shows up as a window hint checked below.
    auto dialog = create(sampleDialog(FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_MENU));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->dialogId(), 1001);
    EXPECT_EQ(dialog->windowTitle(), "Sample");
    EXPECT_EQ(dialog->menuMarker(), 50);
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowTitleHint);
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);

    const DialogUnitScale scale = dialogUnitScale(dialog->font());
    ASSERT_GT(scale.charWidth, 0);
    // Size in pixels is cx × charWidth / 4 by cy × charHeight / 8, from the font's scale.
    EXPECT_EQ(dialog->size(), QSize(200 * scale.charWidth / 4, 150 * scale.charHeight / 8));
    // The dialog's pixel height is the reference that y coordinates are flipped against.
    const int height = dialog->height();
    // The combo box (15) and the menu (50) are left out here, because their heights may differ
    // from the template; they are checked separately below.
    const Placed placed[] = {{10, 10, 10, 40, 14},  {11, 60, 10, 60, 12},  {12, 10, 30, 80, 40},
                             {13, 100, 30, 40, 40}, {14, 145, 30, 40, 40}, {16, 80, 80, 50, 10},
                             {17, 80, 95, 50, 10},  {19, 140, 80, 40, 8}};
    for (const Placed& p : placed) {
        QWidget* control = dialog->control(p.id);
        ASSERT_NE(control, nullptr) << p.id;
        EXPECT_EQ(control->geometry(), pixelRect(scale, p.x, p.y, p.cx, p.cy, height)) << p.id;
    }
    // The menu bar runs across the top; it is made tall enough to show its items.
    QWidget* menu = dialog->control(50);
    const QRect menuRect = pixelRect(scale, 0, 140, 200, 10, height);
    EXPECT_EQ(menu->geometry().topLeft(), menuRect.topLeft());
    EXPECT_EQ(menu->width(), menuRect.width());
    EXPECT_GE(menu->height(), menuRect.height());
    // The drop-down list's rectangle includes the dropped list: the box sits at its top.
    QWidget* combo = dialog->control(15);
    // Only the top-left must match, and the closed box may be shorter than the 50 units reserved
    // for it.
    const QRect comboRect = pixelRect(scale, 10, 80, 60, 50, height);
    EXPECT_EQ(combo->geometry().topLeft(), comboRect.topLeft());
    EXPECT_LE(combo->height(), comboRect.height());

    struct Kind {
        int id;
        ControlKind kind;
        const char* qtClass;
        Qt::FocusPolicy focus;
    };
    // The static text and the menu bar take no focus; every other kind takes strong focus.
    const Kind kinds[] = {
        {10, ControlKind::PushButton, "QPushButton", Qt::StrongFocus},
        {11, ControlKind::EntryField, "QLineEdit", Qt::StrongFocus},
        {12, ControlKind::MultiLineEdit, "QPlainTextEdit", Qt::StrongFocus},
        {13, ControlKind::ListBox, "QListWidget", Qt::StrongFocus},
        {14, ControlKind::ListBox, "QListWidget", Qt::StrongFocus},
        {15, ControlKind::ComboBox, "QComboBox", Qt::StrongFocus},
        {16, ControlKind::CheckBox, "QCheckBox", Qt::StrongFocus},
        {17, ControlKind::RadioButton, "QRadioButton", Qt::StrongFocus},
        {19, ControlKind::Static, "QLabel", Qt::NoFocus},
        {50, ControlKind::Menu, "QMenuBar", Qt::NoFocus},
    };
    for (const Kind& k : kinds) {
        QWidget* control = dialog->control(k.id);
        ASSERT_NE(control, nullptr) << k.id;
        EXPECT_EQ(controlKind(control), k.kind) << k.id;
        EXPECT_STREQ(control->metaObject()->className(), k.qtClass) << k.id;
        EXPECT_EQ(control->focusPolicy(), k.focus) << k.id;
        // windowIdOf returns the template id for every kind.
        EXPECT_EQ(windowIdOf(control), k.id);
    }

    // The template's tilde mnemonic becomes Qt's ampersand.
    EXPECT_EQ(static_cast<QPushButton*>(dialog->control(10))->text(), "&Push");
    EXPECT_EQ(static_cast<QLineEdit*>(dialog->control(11))->text(), "hello");
    EXPECT_EQ(static_cast<QLabel*>(dialog->control(19))->text(), "Name:");
    auto* edit = static_cast<QPlainTextEdit*>(dialog->control(12));
    EXPECT_EQ(edit->toPlainText(), "line1\nline2");
    EXPECT_EQ(controlText(edit), "line1\r\nline2");
    // MLS_VSCROLL and MLS_HSCROLL make both scroll bars always shown.
    EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Without LS_MULTIPLESEL a list allows one selection; with it, many.
    EXPECT_EQ(static_cast<QListWidget*>(dialog->control(13))->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(static_cast<QListWidget*>(dialog->control(14))->selectionMode(), QAbstractItemView::MultiSelection);
    // CBS_DROPDOWNLIST gives a combo box that cannot be typed into.
    EXPECT_FALSE(static_cast<QComboBox*>(combo)->isEditable());

    // The four controls that were given the monospaced font.
    for (int id : {12, 13, 14, 15}) {
        const QFontInfo font(dialog->control(id)->font());
        EXPECT_TRUE(font.fixedPitch()) << id << " " << font.family().toStdString();
        EXPECT_EQ(dialog->control(id)->font().pointSize(), 10) << id;
    }

    EXPECT_EQ(markerOf(dialog->control(16)), 16);
    // A control without PP_MARKER reads as marker 0.
    EXPECT_EQ(markerOf(dialog->control(17)), 0);
    EXPECT_EQ(checkStateOf(dialog->control(16)), 0) << "check marks are set when the dialog initializes";
}

TEST(TemplateDialog, StatusBitsMakeFieldsReadOnlyAndButtonsGrey) {
    // No FCF_MINBUTTON this time, so there must be no minimize hint.
    auto dialog = create(sampleDialog(FCF_TITLEBAR | FCF_SYSMENU));
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
    dialog->show();
    // The dialog must be shown and exposed before typing and clicks reach its widgets.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), 2000));

    auto* readOnly = static_cast<QLineEdit*>(dialog->control(20));
    EXPECT_TRUE(readOnly->isReadOnly());
    EXPECT_TRUE(readOnly->isEnabled()) << "a read-only field can still be read and selected";
    readOnly->setFocus();
    QTest::keyClicks(readOnly, "xyz");
    // Typing into the read-only field leaves its text unchanged.
    EXPECT_EQ(readOnly->text(), "fixed");

    // Without the bits (a lower-case "disabled" never sets them) the controls work.
    auto* field = static_cast<QLineEdit*>(dialog->control(11));
    EXPECT_FALSE(field->isReadOnly());
    field->setFocus();
    QTest::keyClicks(field, "!");
    // The typed character lands after the existing text.
    EXPECT_EQ(field->text(), "hello!");

    QSignalSpy pushed(dialog.get(), &TemplateDialog::pushButtonClicked);
    auto* grey = static_cast<QPushButton*>(dialog->control(21));
    // WS_DISABLED greys the button, so a click on it emits nothing.
    EXPECT_FALSE(grey->isEnabled());
    QTest::mouseClick(grey, Qt::LeftButton);
    EXPECT_EQ(pushed.count(), 0);
    EXPECT_TRUE(dialog->control(10)->isEnabled());
}

TEST(TemplateDialog, MenuBarKeepsCommandIds) {
    auto dialog = create(sampleDialog(FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU));
    ASSERT_NE(dialog, nullptr);
    QMenuBar* bar = dialog->menuBar();
    ASSERT_NE(bar, nullptr);
    const QList<QAction*> top = bar->actions();
    // Three top-level actions: File, Edit, and More, which carries the submenu.
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top[0]->text(), "&File");
    // Each action's data holds the command id from the template.
    EXPECT_EQ(top[0]->data().toInt(), 1);
    EXPECT_EQ(top[1]->text(), "Edit");
    EXPECT_EQ(top[1]->data().toInt(), 2);
    ASSERT_NE(top[2]->menu(), nullptr);
    EXPECT_EQ(top[2]->text(), "&More");
    const QList<QAction*> sub = top[2]->menu()->actions();
    ASSERT_EQ(sub.size(), 2);
    EXPECT_EQ(sub[0]->data().toInt(), 4);
    // A literal & from the template is doubled so Qt shows it instead of taking it as a mnemonic.
    EXPECT_EQ(sub[1]->text(), "Sub&&2");
    EXPECT_EQ(sub[1]->data().toInt(), 5);

    EXPECT_GE(bar->height(), bar->sizeHint().height()) << "a lower bar folds its items into the overflow button";

    QSignalSpy commands(dialog.get(), &TemplateDialog::menuCommand);
    // Triggering an action emits menuCommand with that action's id, for top-level and submenu
    // items alike.
    top[1]->trigger();
    sub[1]->trigger();
    ASSERT_EQ(commands.count(), 2);
    EXPECT_EQ(commands[0][0].toInt(), 2);
    EXPECT_EQ(commands[1][0].toInt(), 5);
}

// Shows and activates the dialog and waits up to 2 s. Focus changes and key clicks only work in an
// active window.
class ShownDialog : public testing::Test {
protected:
    void SetUp() override {
        dialog = create(sampleDialog(FCF_TITLEBAR | FCF_SYSMENU));
        ASSERT_NE(dialog, nullptr);
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), 2000));
    }
    std::unique_ptr<TemplateDialog> dialog;
};

TEST_F(ShownDialog, ButtonsReportTheirIdsAndStateAfterTheToggle) {
    QSignalSpy pushed(dialog.get(), &TemplateDialog::pushButtonClicked);
    QSignalSpy checked(dialog.get(), &TemplateDialog::checkClicked);
    QTest::mouseClick(dialog->control(10), Qt::LeftButton);
    ASSERT_EQ(pushed.count(), 1);
    EXPECT_EQ(pushed[0][0].toInt(), 10);
    EXPECT_TRUE(dialog->isVisible()) << "a push button leaves the dialog open";

    // Enter presses a focused push button.
    dialog->control(10)->setFocus();
    // Return on a focused push button counts as a second press.
    QTest::keyClick(dialog->control(10), Qt::Key_Return);
    EXPECT_EQ(pushed.count(), 2);

    setCheckState(dialog->control(16), 1);
    EXPECT_EQ(checked.count(), 0) << "setting a state is no click";
    // Each click reports the state after its toggle. The box set to 1 reports 0, and the radio
    // buttons 17 and 18 each report 1.
    QTest::mouseClick(dialog->control(16), Qt::LeftButton);
    QTest::mouseClick(dialog->control(17), Qt::LeftButton);
    QTest::mouseClick(dialog->control(18), Qt::LeftButton);
    ASSERT_EQ(checked.count(), 3);
    EXPECT_EQ(checked[0], (QList<QVariant>{16, 0}));
    EXPECT_EQ(checked[1], (QList<QVariant>{17, 1}));
    EXPECT_EQ(checked[2], (QList<QVariant>{18, 1}));
    EXPECT_EQ(checkStateOf(dialog->control(17)), 0) << "radio buttons of a dialog exclude each other";
}

TEST_F(ShownDialog, EditControlsReportFocusChanges) {
    QSignalSpy gained(dialog.get(), &TemplateDialog::editFocusGained);
    QSignalSpy lost(dialog.get(), &TemplateDialog::editFocusLost);
    dialog->control(10)->setFocus();
    // From button 10, Tab goes to field 11, the next control in the template.
    QTest::keyClick(dialog->control(10), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dialog->control(11)) << "tab order follows the template";
    ASSERT_EQ(gained.count(), 1);
    EXPECT_EQ(gained[0][0].toInt(), 11);
    QTest::keyClicks(dialog->control(11), "x");
    // Typing marks the field's text as changed.
    EXPECT_TRUE(isTextChanged(dialog->control(11)));
    QTest::keyClick(dialog->control(11), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dialog->control(12));
    // Tab in the multi-line edit moves on to list 13 instead of inserting a tab.
    QTest::keyClick(dialog->control(12), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dialog->control(13)) << "Tab leaves an edit box";
    // Only the two edit controls report focus: 11 and 12 are lost once each, and gains are counted
    // for 11 and 12 only, not for the button or the list.
    ASSERT_EQ(lost.count(), 2);
    EXPECT_EQ(lost[0][0].toInt(), 11);
    EXPECT_EQ(lost[1][0].toInt(), 12);
    EXPECT_EQ(gained.count(), 2);
}

TEST_F(ShownDialog, ListsReportSelectionAndEnter) {
    auto* list = static_cast<QListWidget*>(dialog->control(13));
    for (const char* text : {"a", "b", "c"}) appendListItem(list, text, 99);
    QSignalSpy selected(dialog.get(), &TemplateDialog::listSelectionChanged);
    QSignalSpy entered(dialog.get(), &TemplateDialog::listEntered);

    const QRect second = list->visualItemRect(list->item(1));
    // Clicks the middle of the second item's rectangle, in viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].toInt(), 13);
    // Item indices count from 0, so the second item is 1.
    EXPECT_EQ(selectedListItems(list), std::vector<int>{1});
    // A double click on the already selected item enters it without a further selection signal.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(selected.count(), 1) << "the same item again is no change";
    list->setFocus();
    // Return on a focused list also enters it.
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(entered.count(), 2);
    EXPECT_EQ(entered[1][0].toInt(), 13);
    EXPECT_TRUE(dialog->isVisible()) << "Enter in a list does not end the dialog";

    auto* combo = static_cast<QComboBox*>(dialog->control(15));
    appendListItem(combo, "one", 99);
    appendListItem(combo, "two", 99);
    // Cleared so that only the combo box's selection counts.
    selected.clear();
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);  // filling chose none: the first item is a choice
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].toInt(), 15);
    EXPECT_EQ(selectedListItems(combo), std::vector<int>{0});
}

TEST_F(ShownDialog, EndingTheDialogEndsTheFieldsFocusOnce) {
    QSignalSpy lost(dialog.get(), &TemplateDialog::editFocusLost);
    QWidget* field = dialog->control(11);
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    // Escape in the field rejects the dialog.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible()) << "Escape ends the dialog";
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    ASSERT_EQ(lost.count(), 1) << "the field reports that it lost the focus, once";
    EXPECT_EQ(lost[0][0].toInt(), 11);
    // The spy stays attached while the dialog is deleted.
    dialog.reset();
    EXPECT_EQ(lost.count(), 1) << "nothing is reported while the dialog is destroyed";
}

TEST(TemplateDialog, RefusesBadTemplates) {
    Status status;
    std::vector<uint8_t> bytes = sampleDialog(FCF_TITLEBAR);
    // 100 bytes fall far short of the 5600 that the header gives as totalSize.
    bytes.resize(100);
    EXPECT_EQ(createDialogFromTemplate(bytes, nullptr, false, status), nullptr);
    EXPECT_FALSE(status.ok());

    qvtest::TemplateBytes notAFrame("x", 5, 10, 10, 0);
    std::vector<uint8_t> wrong = notAFrame.bytes();
    // Puts WC_BUTTON into a byte of the first item record, which holds the frame. A template so
    // changed is refused.
    wrong[DIALOG_HEADER_SIZE + 6] = WC_BUTTON;
    EXPECT_EQ(createDialogFromTemplate(wrong, nullptr, false, status), nullptr);
    EXPECT_FALSE(status.ok());
}

TEST(TemplateDialog, ItemsOfUnknownClassGetNoWidget) {
    qvtest::TemplateBytes bytes("Unknown", 3001, 100, 60, FCF_TITLEBAR);
    // Class 99 is no known window class.
    bytes.add({99, WS_VISIBLE, 1, "?", 5, 5, 40, 14});
    bytes.add({WC_MENU, WS_VISIBLE | MS_ACTIONBAR, 2, "", 0, 50, 100, 10});  // a menu without menu data
    // BS_AUTO3STATE makes a check box with a third state.
    bytes.add({WC_BUTTON, VISIBLE_TAB | BS_AUTO3STATE, 3, "Three", 5, 25, 40, 14});
    auto dialog = create(bytes.bytes());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->control(1), nullptr);
    EXPECT_EQ(dialog->control(2), nullptr);
    EXPECT_EQ(dialog->menuBar(), nullptr);
    ASSERT_NE(dialog->control(3), nullptr);
    EXPECT_EQ(controlKind(dialog->control(3)), ControlKind::CheckBox);
    EXPECT_TRUE(static_cast<QCheckBox*>(dialog->control(3))->isTristate());
}

TEST(TemplateDialog, AbsurdSizesAreBoundedByTheScreenOrTheHoldingWindow) {
    // 32767 is the largest int16_t, for both the dialog and its edit control.
    qvtest::TemplateBytes bytes("Huge", 3002, 32767, 32767, FCF_TITLEBAR);
    bytes.add({WC_MLE, VISIBLE_TAB, 1, "", 0, 0, 32767, 32767});
    auto dialog = create(bytes.bytes());
    ASSERT_NE(dialog, nullptr);
    // The screen's available area bounds the dialog, and the dialog bounds its control.
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_LE(dialog->width(), screen.width());
    EXPECT_LE(dialog->height(), screen.height());
    EXPECT_LE(dialog->control(1)->width(), dialog->width());
    EXPECT_LE(dialog->control(1)->height(), dialog->height());

    QWidget client;
    client.resize(300, 200);
    Status status;
    // The same template held inside a 300 × 200 window, constrained to it.
    std::unique_ptr<TemplateDialog> held(createDialogFromTemplate(bytes.bytes(), &client, true, status));
    ASSERT_NE(held, nullptr);
    // The frame with its title bar fills the holding window; the dialog is what is left.
    EXPECT_EQ(visibleFrame(held.get())->size(), QSize(300, 200));
    // The title bar takes part of the 200-pixel height, so the dialog is shorter.
    EXPECT_LT(held->height(), 200);
    EXPECT_LE(held->width(), 300);
}

TEST(TemplateDialog, ConstrainedDialogLivesInAFrameInsideItsParent) {
    QWidget client;
    client.resize(400, 300);
    Status status;
    TemplateDialog* dialog = createDialogFromTemplate(sampleDialog(FCF_TITLEBAR | FCF_SYSMENU), &client, true, status);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isWindow());
    // The visible frame is a separate widget that wraps the dialog. It sits directly inside
    // client, and neither is a top-level window.
    QWidget* frame = visibleFrame(dialog);
    ASSERT_NE(frame, dialog);
    EXPECT_FALSE(frame->isWindow());
    EXPECT_EQ(frame->parentWidget(), &client);
    // findDialog searches client's widgets by dialog id, and an id that is absent gives null.
    EXPECT_EQ(findDialog(1001, &client), dialog);
    // findControl finds a control by its template id, the same widget that control() returns.
    EXPECT_EQ(findControl(dialog, 16), dialog->control(16));
    EXPECT_EQ(findDialog(1002, &client), nullptr);
}

}  // namespace
}  // namespace qv
