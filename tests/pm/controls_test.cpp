// Tests of the operations on controls: texts (CR LF in edit boxes, mnemonics), list items
// with handles and selections, clearing, check states, the changed flag, edit commands,
// and finding dialogs and controls by id.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "pm/controls.h"
#include "pm/template_dialog.h"
#include "qt_application.h"
#include "template_bytes.h"

namespace qv {
namespace {

// Style bits of a control that is shown and reached with Tab.
const uint32_t VISIBLE_TAB = WS_VISIBLE | WS_TABSTOP;

class Controls : public testing::Test {
protected:
    // Builds the bytes of a dialog template with id 2001 holding one control of each kind under
    // ids 1 to 9, and creates it without an owner and not constrained to a holding window.
    void SetUp() override {
        ASSERT_NE(qvtest::application(), nullptr);
        qvtest::TemplateBytes bytes("Controls", 2001, 200, 120, FCF_TITLEBAR | FCF_SYSMENU);
        bytes.add({WC_BUTTON, VISIBLE_TAB, 1, "~OK", 5, 5, 40, 14});
        bytes.add({WC_ENTRYFIELD, VISIBLE_TAB | ES_AUTOSCROLL, 2, "", 50, 5, 60, 12});
        bytes.add({WC_MLE, VISIBLE_TAB | MLS_VSCROLL, 3, "", 5, 25, 90, 40});
        bytes.add({WC_LISTBOX, VISIBLE_TAB, 4, "", 100, 25, 40, 40});
        bytes.add({WC_LISTBOX, VISIBLE_TAB | LS_MULTIPLESEL, 5, "", 145, 25, 40, 40});
        bytes.add({WC_COMBOBOX, VISIBLE_TAB | CBS_DROPDOWNLIST, 6, "", 5, 70, 60, 40});
        bytes.add({WC_BUTTON, VISIBLE_TAB | BS_AUTOCHECKBOX, 7, "Check", 70, 70, 50, 10});
        bytes.add({WC_BUTTON, VISIBLE_TAB | BS_AUTORADIOBUTTON, 8, "Radio", 70, 85, 50, 10});
        bytes.add({WC_STATIC, WS_VISIBLE | SS_TEXT, 9, "Label", 130, 85, 50, 10});
        Status status;
        dialog.reset(createDialogFromTemplate(bytes.bytes(), nullptr, false, status));
        ASSERT_NE(dialog, nullptr) << status.message;
    }
    // Looks up a control of the dialog by its id.
    QWidget* control(int id) { return dialog->control(id); }
    std::unique_ptr<TemplateDialog> dialog;
};

TEST_F(Controls, TextsAsBytes) {
    // A tilde marks the mnemonic: "~Yes & no" shows as "&Yes && no" in Qt, where & marks the
    // mnemonic and && a plain ampersand, while controlText gives back the tilde form.
    setControlText(control(1), "~Yes & no");
    EXPECT_EQ(static_cast<QAbstractButton*>(control(1))->text(), "&Yes && no");
    EXPECT_EQ(controlText(control(1)), "~Yes & no");
    // UTF-8 bytes pass through, and a lone 0xE9 byte that is not valid UTF-8 still survives the
    // round trip through text and back.
    setControlText(control(9), "caf\xc3\xa9");
    EXPECT_EQ(controlText(control(9)), "caf\xc3\xa9");
    EXPECT_EQ(bytesFromText(textFromBytes("caf\xe9")), "caf\xe9") << "not UTF-8, yet kept byte for byte";

    // A limit of 4 cuts "abcdef" to "abcd"; the limit is raised again before the field is emptied.
    setTextLimit(control(2), 4);
    setControlText(control(2), "abcdef");
    EXPECT_EQ(controlText(control(2)), "abcd");
    setTextLimit(control(2), 256);
    setControlText(control(2), "");
    EXPECT_EQ(controlText(control(2)), "");

    // CR LF in inserted text becomes a single newline in the edit box.
    insertEditText(control(3), "one\r\ntwo");
    EXPECT_EQ(static_cast<QPlainTextEdit*>(control(3))->toPlainText(), "one\ntwo");
    static_cast<QPlainTextEdit*>(control(3))->selectAll();
    insertEditText(control(3), "three");
    EXPECT_EQ(controlText(control(3)), "three") << "insertion replaces the selection";
    clearControl(control(3));
    EXPECT_EQ(controlText(control(3)), "");

    // Operations that do not apply to a kind change nothing and never crash.
    setControlText(control(4), "x");
    insertEditText(control(2), "x");
    setControlText(nullptr, "x");
    EXPECT_EQ(controlText(nullptr), "");
    // insertEditText did nothing to the entry field, which is still empty.
    EXPECT_EQ(controlText(control(2)), "");
}

TEST_F(Controls, ListItemsHandlesAndSelection) {
    QSignalSpy selected(dialog.get(), &TemplateDialog::listSelectionChanged);
    // Each item carries a handle, 99 here; listItemHandle gives 0 for an index beyond the list.
    for (const char* text : {"a", "b", "c", "d"}) appendListItem(control(5), text, 99);
    appendListItem(control(4), "only", 0);
    EXPECT_EQ(listItemCount(control(5)), 4);
    EXPECT_EQ(listItemHandle(control(5), 1), 99u);
    EXPECT_EQ(listItemHandle(control(4), 0), 0u);
    EXPECT_EQ(listItemHandle(control(4), 1), 0u) << "no such item";

    selectListItem(control(5), 0);
    selectListItem(control(5), 2);
    // Index 7 lies beyond the four items and is ignored.
    selectListItem(control(5), 7);
    EXPECT_EQ(selectedListItems(control(5)), (std::vector<int>{0, 2})) << "added to the multiple selection";
    // Two signals, for items 0 and 2; the ignored index sent none.
    EXPECT_EQ(selected.count(), 2) << "a selection made by the program is reported like the user's";

    for (const char* text : {"x", "y", "z"}) appendListItem(control(4), text, 99);
    // The single-selection list now holds "only", "x", "y" and "z"; selecting 1 and then 3 leaves
    // just 3.
    selectListItem(control(4), 1);
    selectListItem(control(4), 3);
    EXPECT_EQ(selectedListItems(control(4)), std::vector<int>{3}) << "a single selection moves";

    appendListItem(control(6), "one", 99);
    appendListItem(control(6), "two", 99);
    // The drop-down list reports its current item as its only selection.
    selectListItem(control(6), 1);
    EXPECT_EQ(selectedListItems(control(6)), std::vector<int>{1});

    selected.clear();
    clearControl(control(5));
    clearControl(control(6));
    EXPECT_EQ(listItemCount(control(5)), 0);
    EXPECT_EQ(listItemCount(control(6)), 0);
    EXPECT_TRUE(selectedListItems(control(5)).empty());
    EXPECT_EQ(selected.count(), 0) << "emptying a list is no selection";
}

TEST_F(Controls, CheckStatesEnablingAndChangedFlag) {
    // 0 is unchecked, 1 checked, 2 the third state; the push button and the static label have no
    // check state and give -1.
    EXPECT_EQ(checkStateOf(control(7)), 0);
    setCheckState(control(7), 1);
    EXPECT_EQ(checkStateOf(control(7)), 1);
    setCheckState(control(7), 2);
    EXPECT_EQ(checkStateOf(control(7)), 2);
    setCheckState(control(8), 1);
    EXPECT_EQ(checkStateOf(control(8)), 1);
    EXPECT_EQ(checkStateOf(control(1)), -1);
    EXPECT_EQ(checkStateOf(control(9)), -1);

    setControlEnabled(control(7), false);
    EXPECT_FALSE(control(7)->isEnabled());
    EXPECT_EQ(checkStateOf(control(7)), 2) << "disabling keeps the state";
    setControlEnabled(control(7), true);
    EXPECT_TRUE(control(7)->isEnabled());

    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), 2000));
    // The dialog is shown so that focus and typed keys reach the entry field (2) and the edit box
    // (3); typing sets the changed flag and setTextChanged(false) clears it.
    for (int id : {2, 3}) {
        setTextChanged(control(id), false);
        EXPECT_FALSE(isTextChanged(control(id))) << id;
        control(id)->setFocus();
        QTest::keyClicks(control(id), "typed");
        EXPECT_TRUE(isTextChanged(control(id))) << id;
        setTextChanged(control(id), false);
        EXPECT_FALSE(isTextChanged(control(id))) << id;
    }
    // The entry field was empty, so it holds exactly the typed text.
    EXPECT_EQ(controlText(control(2)), "typed");
}

TEST_F(Controls, EditCommandsWorkOnEditBoxesOnly) {
    auto* edit = static_cast<QPlainTextEdit*>(control(3));
    // A fresh edit box has no undo history, so Undo reports false.
    EXPECT_FALSE(runEditCommand(edit, EditCommand::Undo)) << "nothing to undo";
    insertEditText(edit, "hello world");
    edit->selectAll();
    EXPECT_TRUE(runEditCommand(edit, EditCommand::Copy));
    EXPECT_EQ(QApplication::clipboard()->text(), "hello world");
    // Clear removes the selected text, and Undo brings it back.
    EXPECT_TRUE(runEditCommand(edit, EditCommand::Clear));
    EXPECT_EQ(controlText(edit), "");
    EXPECT_TRUE(runEditCommand(edit, EditCommand::Undo));
    EXPECT_EQ(controlText(edit), "hello world");
    edit->selectAll();
    // Cut empties the box and puts the text on the clipboard, from which Paste restores it.
    EXPECT_TRUE(runEditCommand(edit, EditCommand::Cut));
    EXPECT_EQ(controlText(edit), "");
    EXPECT_TRUE(runEditCommand(edit, EditCommand::Paste));
    EXPECT_EQ(controlText(edit), "hello world");

    for (EditCommand command : {EditCommand::Undo, EditCommand::Copy, EditCommand::Paste}) {
        // Each of these commands returns false on an entry field, as on a null widget.
        EXPECT_FALSE(runEditCommand(control(2), command)) << "an entry field carries out no edit-box command";
    }
    EXPECT_FALSE(runEditCommand(nullptr, EditCommand::Undo));
}

TEST_F(Controls, FindsDialogsAndControlsById) {
    // Looking up by id with a null owner finds the dialog even before it is shown.
    EXPECT_EQ(findDialog(2001, nullptr), dialog.get()) << "found while not yet shown";
    dialog->show();
    EXPECT_EQ(findDialog(2001, nullptr), dialog.get());
    EXPECT_EQ(findDialog(2002, nullptr), nullptr);
    EXPECT_EQ(findControl(dialog.get(), 7), control(7));
    EXPECT_EQ(findControl(dialog.get(), 70), nullptr);
    EXPECT_EQ(findControl(nullptr, 7), nullptr);
    EXPECT_EQ(controlKind(dialog.get()), ControlKind::Frame);

    // A dialog owned by this one keeps its own controls.
    qvtest::TemplateBytes ownedBytes("Owned", 2002, 100, 60, FCF_TITLEBAR);
    ownedBytes.add({WC_BUTTON, VISIBLE_TAB, 7, "Seven", 5, 5, 40, 14});
    Status status;
    // Created with this dialog as owner and not constrained, the owned dialog is still a top-level
    // window.
    TemplateDialog* owned = createDialogFromTemplate(ownedBytes.bytes(), dialog.get(), false, status);
    ASSERT_NE(owned, nullptr);
    EXPECT_TRUE(owned->isWindow());
    // Both dialogs have a control with id 7; findControl searches only the given dialog's own
    // controls.
    EXPECT_EQ(findControl(dialog.get(), 7), control(7));
    EXPECT_EQ(findControl(owned, 7), owned->control(7));
    EXPECT_NE(owned->control(7), control(7));
    EXPECT_EQ(findDialog(2002, nullptr), owned);
    // dialogOfControl maps each control back to the dialog holding it.
    EXPECT_EQ(dialogOfControl(owned->control(7)), owned);
    EXPECT_EQ(dialogOfControl(control(7)), dialog.get());
    EXPECT_EQ(controlsOf(owned).size(), 1u);
    std::vector<int> ids;
    // controlsOf gives the controls in template order, and windowIdOf reads each one's id.
    for (QWidget* c : controlsOf(dialog.get())) ids.push_back(windowIdOf(c));
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9})) << "in template order";
}

}  // namespace
}  // namespace qv
