// What the user does in a built dialog comes back as event bytes: clicks, typing,
// tabbing, list and menu choices, in a dialog with every kind of control.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "connection_ui.h"
#include "pm/text_encoding.h"
#include "test_dirs.h"

namespace qvtest {
namespace {

using qv::makeTextMessage;

// Every kind of control, laid out without overlap (dialog units, origin lower left).
std::vector<std::vector<uint8_t>> allKindsDialog() {
    return {
        itemDefinition("15", "DIALOG", 1001, "Events", 0, 0, 240, 200),
        itemDefinition("0", "MENU", 50, "(File,Edit)", 0, 0, 0, 0),
        itemDefinition("0", "BUTTON", 10, "Push", 5, 175, 50, 12),
        itemDefinition("0", "FIELD", 35, "Field", 60, 175, 55, 10),
        itemDefinition("0", "FIELD", 39, "\xFF", 120, 175, 55, 10),
        itemDefinition("0", "FIELD", 41, "Locked", 180, 175, 55, 10, "DISABLED"),
        itemDefinition("0", "EDITBOX", 38, "\xFF", 5, 125, 110, 45),
        itemDefinition("0", "LISTBOX", 36, "\xFF", 120, 125, 55, 45),
        itemDefinition("0", "MLISTBOX", 37, "\xFF", 180, 125, 55, 45),
        itemDefinition("0", "COMBOBOX", 20, "\xFF", 5, 60, 80, 50),
        itemDefinition("0", "CHECKBOX", 33, "Check", 90, 105, 60, 12, "CHECKED"),
        itemDefinition("0", "RADIOBUTTON", 31, "One", 90, 90, 60, 12, "CHECKED"),
        itemDefinition("0", "RADIOBUTTON", 32, "Two", 90, 75, 60, 12, "UNCHECKED"),
        itemDefinition("0", "LISTBOX", 40, "\xFF", 160, 60, 70, 40),
        itemDefinition("0", "BUTTON", 11, "Greyed", 5, 40, 50, 12, "DISABLED"),
        itemDefinition("0", "BUTTON", 12, "Lower", 60, 40, 50, 12, "disabled"),
    };
}

template <typename T>
T* controlOf(qv::TemplateDialog* dialog, int id) {
    T* control = qobject_cast<T*>(dialog->control(id));
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
}

void clickItem(QListWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// Check boxes and radio buttons react to clicks on their indicator.
void clickIndicator(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2)); }

// A double click as the window system delivers it: press, release, press, release.
void doubleClickItem(QListWidget* list, int row) {
    QWidget* top = list->window();
    const QPoint at = list->viewport()->mapTo(top, list->visualItemRect(list->item(row)).center());
    QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {}, at);
}

void pressKey(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

class DialogEvents : public ConnectionUi {
protected:
    void SetUp() override {
        before_ = std::filesystem::current_path();
        std::filesystem::current_path(makeScratchDir("events"));  // menus must leave it alone
    }
    void TearDown() override { std::filesystem::current_path(before_); }

    void fill(uint16_t id, const std::vector<std::string>& items) {
        feed(qv::makeEmptyMessage(qv::MSG_CTL_CLEAR, id, 1001));
        for (const std::string& item : items) feed(makeTextMessage(qv::MSG_CTL_SET, item, id, 1001));
    }

    std::filesystem::path before_;
};

TEST_F(DialogEvents, UserActionsComeBackAsEventBytes) {
    runDialog(allKindsDialog(), 1001, [&](qv::TemplateDialog* dialog) {
        // The initial check marks come from the markers.
        EXPECT_TRUE(controlOf<QCheckBox>(dialog, 33)->isChecked());
        EXPECT_TRUE(controlOf<QRadioButton>(dialog, 31)->isChecked());
        EXPECT_FALSE(controlOf<QRadioButton>(dialog, 32)->isChecked());

        // A push button reports and the dialog stays open.
        QTest::mouseClick(controlOf<QPushButton>(dialog, 10), Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible());

        // The client fills the lists; filling reports nothing.
        auto* list = controlOf<QListWidget>(dialog, 36);
        auto* multi = controlOf<QListWidget>(dialog, 37);
        auto* combo = controlOf<QComboBox>(dialog, 20);
        auto* single = controlOf<QListWidget>(dialog, 40);
        fill(36, {"Alpha", "Beta", "Gamma"});
        fill(37, {"A1", "A2", "A3", "A4"});
        fill(20, {"Red", "Green", "Blue"});
        fill(40, {"Only"});
        EXPECT_TRUE(waitFor([&] { return list->count() == 3 && multi->count() == 4 && combo->count() == 3 &&
                                         single->count() == 1; }));

        // The client selects items 1 and 3: the list reports each resulting selection.
        feed(makeTextMessage(qv::MSG_CTL_SELECT, "1 3", 37, 1001));
        EXPECT_TRUE(waitFor([&] { return multi->item(2)->isSelected(); }));
        EXPECT_TRUE(multi->item(0)->isSelected());
        EXPECT_FALSE(multi->item(1)->isSelected());

        clickItem(list, 1);
        doubleClickItem(list, 2);
        clickItem(single, 0);  // a list with a single client item reports nothing
        clickItem(multi, 3);
        QTest::keyClick(combo, Qt::Key_Down);  // chooses the first colour: filling chose none
        clickIndicator(controlOf<QCheckBox>(dialog, 33));
        clickIndicator(controlOf<QRadioButton>(dialog, 32));
        EXPECT_FALSE(controlOf<QRadioButton>(dialog, 31)->isChecked());

        // Tabbing through entry fields reports their text, changed or not, even empty;
        // the read-only field takes no typing; the unchanged edit box reports nothing.
        QTest::mouseClick(controlOf<QLineEdit>(dialog, 35), Qt::LeftButton);
        pressKey(Qt::Key_Tab);
        pressKey(Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), "zz");
        pressKey(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dialog->control(38));
        pressKey(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dialog->control(36));
        QTest::mouseClick(controlOf<QLineEdit>(dialog, 39), Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), "abc");
        pressKey(Qt::Key_Tab);
        QTest::mouseClick(controlOf<QPushButton>(dialog, 10), Qt::LeftButton);  // leaves the locked field

        // A changed edit box reports its lines joined with CR LF.
        QTest::mouseClick(controlOf<QPlainTextEdit>(dialog, 38)->viewport(), Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), "Hello");
        pressKey(Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), "World");
        pressKey(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dialog->control(36));
        pressKey(Qt::Key_Return);  // Enter in a client-filled list

        // The menu's second item, under the menu's id.
        QMenuBar* bar = dialog->menuBar();
        EXPECT_NE(bar, nullptr);
        if (bar != nullptr) {
            QAction* edit = bar->actions().value(1);
            // What a click on the item does; synthesized clicks on a QMenuBar do not
            // trigger its items on the offscreen platform.
            edit->trigger();
        }
        EXPECT_TRUE(dialog->isVisible());
        QTest::keyClick(dialog, Qt::Key_Escape);
    });

    const std::vector<std::pair<uint16_t, std::string>> expected = {
        {1001, "DIALOGOPENING"},
        {10, "PUSHBUTTON"},
        {37, "ITEMSELECTED 1"},
        {37, "ITEMSELECTED 1 3"},
        {36, "ITEMSELECTED 2"},
        {36, "ITEMSELECTED 3"},
        {36, "ITEMSELECTED_ENTER 3"},
        {37, "ITEMSELECTED 1 3 4"},
        {20, "ITEMSELECTED 1"},
        {33, "UNCHECKED"},
        {32, "CHECKED"},
        {35, "Field"},
        {39, ""},
        {41, "Locked"},
        {39, "abc"},
        {41, "Locked"},
        {10, "PUSHBUTTON"},
        {38, "Hello\r\nWorld"},
        {36, "ITEMSELECTED_ENTER 3"},
        {50, "MENUSELECT 2"},
        {1001, "DIALOGCLOSE"},
    };
    const std::vector<Bytes> sent = sink.sent();
    for (size_t i = 0; i < std::max(sent.size(), expected.size()); ++i) {
        const std::string got = i < sent.size() ? describe(sent[i]) : "(nothing)";
        const std::string want =
            i < expected.size() ? describe(eventBytes(expected[i].first, expected[i].second)) : "(nothing)";
        EXPECT_EQ(got, want) << "event " << i;
    }
    // The empty entry field's event is the empty string with its NUL: length 1.
    EXPECT_EQ(eventBytes(39, ""), (Bytes{3, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 39, 0, 0, 0, 0, 0}));
}

TEST_F(DialogEvents, ClientOperationsOnControls) {
    runDialog(allKindsDialog(), 1001, [&](qv::TemplateDialog* dialog) {
        auto* check = controlOf<QCheckBox>(dialog, 33);
        auto* push = controlOf<QPushButton>(dialog, 10);
        auto* locked = controlOf<QLineEdit>(dialog, 41);
        auto* field = controlOf<QLineEdit>(dialog, 35);
        auto* edit = controlOf<QPlainTextEdit>(dialog, 38);

        // Template states: "DISABLED" greys a button and makes a field read-only;
        // lower-case "disabled" does nothing.
        EXPECT_FALSE(controlOf<QPushButton>(dialog, 11)->isEnabled());
        EXPECT_TRUE(controlOf<QPushButton>(dialog, 12)->isEnabled());
        EXPECT_TRUE(locked->isReadOnly());
        EXPECT_EQ(locked->text(), "Locked");

        // DISABLE on a checked check box disables it and reports its state; on a push
        // button it reports nothing; other words change nothing.
        sink.take();
        feed(qv::makeBareTextMessage(qv::MSG_CTL_ENABLE, "DISABLE", 33, 1001));
        feed(qv::makeBareTextMessage(qv::MSG_CTL_ENABLE, "DISABLE", 10, 1001));
        feed(qv::makeBareTextMessage(qv::MSG_CTL_ENABLE, "disable", 12, 1001));
        feed(qv::makeBareTextMessage(qv::MSG_CTL_ENABLE, "ENABLE", 11, 1001));
        EXPECT_TRUE(waitFor([&] { return controlOf<QPushButton>(dialog, 11)->isEnabled(); }));
        EXPECT_FALSE(check->isEnabled());
        EXPECT_FALSE(push->isEnabled());
        EXPECT_TRUE(controlOf<QPushButton>(dialog, 12)->isEnabled());
        std::vector<Bytes> sent = sink.take();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], eventBytes(33, "CHECKED"));

        // Setting texts: label and button texts, an entry field beyond its default limit,
        // lines inserted into an edit box; clearing an edit box.
        const std::string longText(1500, 'L');
        feed(makeTextMessage(qv::MSG_CTL_SET, "~Renamed", 12, 1001));
        feed(makeTextMessage(qv::MSG_CTL_SET, longText, 35, 1001));
        feed(makeTextMessage(qv::MSG_CTL_SET, "one\r\n", 38, 1001));
        feed(makeTextMessage(qv::MSG_CTL_SET, "two\r\n", 38, 1001));
        EXPECT_TRUE(waitFor([&] { return edit->toPlainText() == "one\ntwo\n"; }));
        EXPECT_EQ(controlOf<QPushButton>(dialog, 12)->text(), "&Renamed");
        EXPECT_EQ(field->text().toStdString(), longText);
        feed(qv::makeEmptyMessage(qv::MSG_CTL_CLEAR, 38, 1001));
        EXPECT_TRUE(waitFor([&] { return edit->toPlainText().isEmpty(); }));

        // Messages for a missing dialog or control do nothing.
        feed(makeTextMessage(qv::MSG_CTL_SET, "x", 35, 1999));
        feed(makeTextMessage(qv::MSG_CTL_SET, "x", 999, 1001));
        feed(qv::makeBareTextMessage(qv::MSG_CTL_ENABLE, "DISABLE", 999, 1001));
        feed(makeTextMessage(qv::MSG_CTL_SELECT, "5", 36, 1001));  // no such item
        QTest::qWait(50);
        EXPECT_TRUE(sink.take().empty());
        EXPECT_EQ(field->text().toStdString(), longText);
        dialog->reject();
    });
}

// Texts go back to the client byte for byte in the connection's encoding: a field set by
// the client and merely tabbed through reports the very bytes it got (0x80 to 0xFF
// included); a field the user types into reports the typed letters in that encoding,
// and a letter the encoding cannot write as "?".
TEST_F(DialogEvents, FieldTextsComeBackInTheConnectionsEncoding) {
    std::string high;
    for (int byte = 0x80; byte <= 0xFF; ++byte) high += char(byte);
    const struct {
        const char* encoding;
        std::string typedBytes;  // of the typed "é€"
    } cases[] = {
        {"UTF-8", "\xc3\xa9\xe2\x82\xac"},
        {"IBM850", "\x82?"},
        {"ISO-8859-1", "\xe9?"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(qv::setTextEncoding(c.encoding));
        const std::vector<std::vector<uint8_t>> items = {
            itemDefinition("2", "DIALOG", 1001, "Encoding", 0, 0, 200, 80),
            itemDefinition("0", "FIELD", 35, "caf\xe9", 10, 50, 170, 10),
            itemDefinition("0", "FIELD", 39, "\xFF", 10, 20, 170, 10),
        };
        runDialog(items, 1001, [&](qv::TemplateDialog* dialog) {
            feed(makeTextMessage(qv::MSG_CTL_SET, "caf\xe9 " + high, 35, 1001));
            EXPECT_TRUE(waitFor([&] { return controlOf<QLineEdit>(dialog, 35)->text().size() == 133; }));
            sink.take();
            QTest::mouseClick(controlOf<QLineEdit>(dialog, 35), Qt::LeftButton);
            pressKey(Qt::Key_Tab);
            for (const QChar letter : QString::fromUtf8("\xc3\xa9\xe2\x82\xac")) {
                QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(letter),
                                    Qt::NoModifier);
            }
            pressKey(Qt::Key_Tab);
            EXPECT_TRUE(waitFor([&] { return sink.sent().size() >= 2; }));
            EXPECT_EQ(sink.take(), (std::vector<Bytes>{eventBytes(35, "caf\xe9 " + high), eventBytes(39, c.typedBytes)}))
                << c.encoding;
            dialog->reject();
        });
        sink.take();
    }
    ASSERT_TRUE(qv::setTextEncoding(qv::DEFAULT_TEXT_ENCODING));
}

// Every choice is reported once, the first item's included, whether the client or the
// user makes it; filling the box (also again after clearing it) chooses nothing.
TEST_F(DialogEvents, CombinationBoxReportsEveryChoiceOnceTheFirstItemIncluded) {
    runDialog(allKindsDialog(), 1001, [&](qv::TemplateDialog* dialog) {
        auto* combo = controlOf<QComboBox>(dialog, 20);
        const struct {
            const char* by;  // a MSG_CTL_SELECT payload, or "user" for a choice in the list
            int index;
            const char* event;
        } CHOICES[] = {
            {"1", 0, "ITEMSELECTED 1"}, {"3", 2, "ITEMSELECTED 3"}, {"user", 0, "ITEMSELECTED 1"},
            {"user", 1, "ITEMSELECTED 2"}, {"1", 0, "ITEMSELECTED 1"},
        };
        sink.take();  // "DIALOGOPENING"
        for (int round = 0; round < 2; ++round) {
            fill(20, {"Red", "Green", "Blue"});
            EXPECT_TRUE(waitFor([&] { return poster.pendingMessages() == 0; }));
            EXPECT_EQ(combo->count(), 3);
            EXPECT_EQ(combo->currentIndex(), -1) << "filling chose an item";
            QTest::qWait(20);
            EXPECT_TRUE(sink.take().empty()) << "filling reported a choice";
            for (const auto& choice : CHOICES) {
                if (std::string(choice.by) == "user") {
                    combo->showPopup();
                    QAbstractItemView* view = combo->view();
                    EXPECT_TRUE(waitFor([&] { return view->isVisible(); }));
                    view->setCurrentIndex(view->model()->index(choice.index, 0));
                    QTest::keyClick(view, Qt::Key_Return);
                } else {
                    feed(makeTextMessage(qv::MSG_CTL_SELECT, choice.by, 20, 1001));
                }
                EXPECT_TRUE(waitFor([&] { return combo->currentIndex() == choice.index; })) << choice.by;
                QTest::qWait(20);
                EXPECT_EQ(sink.take(), std::vector<Bytes>{eventBytes(20, choice.event)}) << choice.by << " " << choice.index;
            }
        }
        dialog->reject();
    });
}

}  // namespace
}  // namespace qvtest
