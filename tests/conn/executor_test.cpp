// Tests of the executor's dispatch: each client message, fed as wire bytes, becomes the
// right window message (with its buffers) or the right reply, and bad input does nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "conn/executor.h"
#include "pm/dialog_template.h"
#include "pm/message_box_style.h"
#include "shared/message_codes.h"
#include "shared/payload_fields.h"
#include "test_dirs.h"
#include "wire_capture.h"

namespace qv {
namespace {

using qvtest::Bytes;

// Stands in for the window layer: every posted message is kept in arrival order so a test can
// check its number, both parameters and both buffers afterwards.
class RecordingWindow : public WindowPoster {
public:
    void postToWindow(WindowMessage message) override { posted.push_back(std::move(message)); }
    std::vector<WindowMessage> posted;
};

// Stands in for the editor relay by turning each call into one line of text, so a test compares
// the whole call sequence as a vector of strings.
class RecordingRelay : public EditingRelay {
public:
    void startSession(const MessageHeader& header, std::vector<uint8_t> payload) override {
        // The start text is read from the payload up to its first NUL, and param32 is printed
        // before it, giving lines such as "start 77 Edit - a.txt".
        calls.push_back("start " + std::to_string(header.param32) + " " + std::string(reinterpret_cast<const char*>(payload.data())));
    }
    void writeData(const MessageHeader& header, std::vector<uint8_t> payload) override {
        // Only the low byte of the code is kept, so the data and end messages are told apart by
        // that byte (118 and 119 in the relay test) and the payload size.
        calls.push_back("data " + std::to_string(header.code & 0xFF) + " " + std::to_string(payload.size()));
    }
    void saveResult(const MessageHeader& header) override { calls.push_back("save " + std::to_string(header.code & 0xFF)); }
    std::vector<std::string> calls;
};

// Each test runs with a scratch current directory that TearDown restores. The executor is declared
// after the window, sink and options it is given, so those members are built first; moving it
// above them would hand it unconstructed objects.
class ExecutorTest : public testing::Test {
protected:
    // A scratch current directory, which menu items must leave alone.
    void SetUp() override {
        before_ = std::filesystem::current_path();
        std::filesystem::current_path(qvtest::makeScratchDir("executor"));
    }
    void TearDown() override { std::filesystem::current_path(before_); }
    // The message is encoded to wire bytes and parsed back before execution, so every test goes
    // through the same decoding a real client message does.
    void feed(const Message& message) { executor.executeMessage(qvtest::receivedMessage(qvtest::wireBytes(message))); }

    std::filesystem::path before_;
    RecordingWindow window;
    qvtest::CapturingSink sink;
    DialogOptions options;
    Executor executor{window, sink, options};
};

// One row of the dispatch table: the expected window message number, both parameters, and the text
// of both buffers, where an empty string expects empty buffer text.
struct PostCase {
    const char* what;
    Message message;
    uint32_t number;
    uint32_t param1;
    uint32_t param2;
    std::string buffer1;
    std::string buffer2;
};

TEST_F(ExecutorTest, EachMessageBecomesItsWindowMessage) {
    // Control messages pack their two arguments into param1 as low and high 16-bit halves: 301 and
    // 1001 give 301 + 1001 × 65536 = 65,601,837. Open puts its argument in param2, so the bare
    // form with none gives 0, and busy on and off differ only in param1.
    const std::vector<PostCase> cases = {
        {"open", makeTextMessage(MSG_OPEN, "My title", 1), UM_SET_TITLE, 0, 1, "My title", ""},
        {"open without NUL", makeBareTextMessage(MSG_OPEN, "Bare"), UM_SET_TITLE, 0, 0, "Bare", ""},
        {"close", makeEmptyMessage(MSG_CLOSE), UM_CLOSE_REQUEST, 0, 0, "", ""},
        {"clear", makeEmptyMessage(MSG_CTL_CLEAR, 301, 1001), UM_CTL_CLEAR, 301 + 1001 * 65536, 0, "", ""},
        {"set", makeTextMessage(MSG_CTL_SET, "line\r\n", 301, 1001), UM_CTL_SET, 301 + 1001 * 65536, 0, "",
         "line\r\n"},
        {"enable", makeBareTextMessage(MSG_CTL_ENABLE, "DISABLE", 5, 1002), UM_CTL_ENABLE, 5 + 1002 * 65536, 0, "",
         "DISABLE"},
        {"menu drop", makeTextMessage(MSG_MENU_DROP, "x", 1500), UM_MENU_DROP, 1500, 0, "", ""},
        {"busy on", makeEmptyMessage(MSG_BUSY_ON), UM_BUSY, 1, 0, "", ""},
        {"busy off", makeEmptyMessage(MSG_BUSY_OFF), UM_BUSY, 0, 0, "", ""},
    };
    for (const PostCase& c : cases) {
        // Cleared per row so the size check counts just this row's post.
        window.posted.clear();
        feed(c.message);
        ASSERT_EQ(window.posted.size(), 1u) << c.what;
        const WindowMessage& posted = window.posted[0];
        EXPECT_EQ(posted.number, c.number) << c.what;
        EXPECT_EQ(posted.param1, c.param1) << c.what;
        EXPECT_EQ(posted.param2, c.param2) << c.what;
        EXPECT_EQ(bufferText(posted.buffer1), c.buffer1) << c.what;
        EXPECT_EQ(bufferText(posted.buffer2), c.buffer2) << c.what;
    }
    // None of these messages may produce a reply to the client.
    EXPECT_TRUE(sink.sent().empty());
}

TEST_F(ExecutorTest, MenuAddCarriesItsRecordAndText) {
    feed(makeTextMessage(MSG_MENU_ADD, "Customer dialog", 1500));
    ASSERT_EQ(window.posted.size(), 1u);
    const WindowMessage& posted = window.posted[0];
    EXPECT_EQ(posted.number, UM_MENU_ADD);
    EXPECT_EQ(bufferText(posted.buffer2), "Customer dialog");
    // The record is 16 bytes, little-endian: 0xFF 0xFF is position -1, the next pair is style 1,
    // and 0xDC 0x05 at bytes 6 and 7 is command 1500.
    const std::vector<uint8_t> record = {0xFF, 0xFF, 1, 0, 0, 0, 0xDC, 0x05, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(posted.buffer1, record);
    MenuItemRecord decoded;
    ASSERT_TRUE(decodeMenuItemRecord(posted.buffer1, decoded));
    EXPECT_EQ(decoded.position, -1);
    EXPECT_EQ(decoded.style, 1);
    EXPECT_EQ(decoded.commandId, 1500);
}

TEST_F(ExecutorTest, SelectPostsOneZeroBasedIndexPerNumber) {
    // Traced: "1 3" gives 0 and 2, extra spaces in the second text change nothing (1 and 6), and
    // in "0 x" both the zero and the non-number give 65535, so one index is posted per word either
    // way.
    feed(makeTextMessage(MSG_CTL_SELECT, "1 3", 36, 1001));
    feed(makeTextMessage(MSG_CTL_SELECT, "  2    7 ", 36, 1001));
    feed(makeTextMessage(MSG_CTL_SELECT, "0 x", 36, 1001));
    std::vector<uint32_t> indexes;
    for (const WindowMessage& m : window.posted) {
        EXPECT_EQ(m.number, UM_CTL_SELECT);
        EXPECT_EQ(m.param1, 36u + 1001u * 65536u);
        indexes.push_back(m.param2);
    }
    // The indexes from all three messages are gathered in feed order, so this one list checks
    // ordering as well as values.
    EXPECT_EQ(indexes, (std::vector<uint32_t>{0, 2, 1, 6, 65535, 65535}));
}

TEST_F(ExecutorTest, MessagesWithoutRequiredPayloadOrUnknownCodesDoNothing) {
    // Each case lacks a payload its code needs, has a code the executor does not act on, or comes
    // out of order; the item without a begin must not start a dialog, which the building() check
    // below confirms.
    const std::vector<Message> ignored = {
        makeEmptyMessage(MSG_OPEN, 1),
        makeEmptyMessage(MSG_CTL_SET, 1, 2),
        makeEmptyMessage(MSG_CTL_SELECT, 1, 2),
        makeTextMessage(MSG_CTL_SELECT, "   ", 1, 2),
        makeEmptyMessage(MSG_CTL_ENABLE, 1, 2),
        makeEmptyMessage(MSG_MENU_ADD, 1500),
        makeTextMessage(MSG_EVENT, "PUSHBUTTON", 3),
        makeTextMessage(0x04000002, "anything"),
        makeTextMessage(MSG_MSGBOX_RESULT, "OK"),
        makeTextMessage(0x0400FFFF, "unknown"),
        makeEmptyMessage(MSG_DLG_SHOW),  // no MSG_DLG_BEGIN before it
        makeBytesMessage(MSG_DLG_ITEM, buildFields({"0", "DIALOG", "1", "T", "0", "0", "9", "9", ""})),
        makeTextMessage(MSG_EDIT_DATA, "record"),  // no editor relay
        makeEmptyMessage(MSG_EDIT_END),
        makeEmptyMessage(MSG_SAVE_OK),
    };
    for (const Message& m : ignored) feed(m);
    EXPECT_TRUE(window.posted.empty());
    EXPECT_TRUE(sink.sent().empty());
    EXPECT_FALSE(executor.dialogBuilder().building());
}

TEST_F(ExecutorTest, MessageBoxRequestCarriesTextAndStyle) {
    // Text, then a 0xEF separator, then the style keyword and a NUL; the buffer keeps only the
    // text before the separator.
    std::vector<uint8_t> payload = {'R', 'e', 't', 'r', 'y', '?', ' ', 'E', 'R', 'R', 'O', 'R', 0xEF};
    for (char c : std::string("retrycancel")) payload.push_back(uint8_t(c));
    payload.push_back(0);
    feed(makeBytesMessage(MSG_MSGBOX, payload));
    feed(makeTextMessage(MSG_MSGBOX, "just a warning"));  // no separator, no keyword
    ASSERT_EQ(window.posted.size(), 2u);
    EXPECT_EQ(window.posted[0].number, UM_MSGBOX);
    EXPECT_EQ(bufferText(window.posted[0].buffer1), "Retry? ERROR");
    // In both boxes the style carries MB_MOVEABLE and MB_SYSTEMMODAL; without a separator and
    // keyword the box gets OK with the exclamation icon.
    EXPECT_EQ(window.posted[0].param2, MB_RETRYCANCEL | MB_ICONHAND | MB_MOVEABLE | MB_SYSTEMMODAL);
    EXPECT_EQ(bufferText(window.posted[1].buffer1), "just a warning");
    EXPECT_EQ(window.posted[1].param2, MB_OK | MB_ICONEXCLAMATION | MB_MOVEABLE | MB_SYSTEMMODAL);
}

TEST_F(ExecutorTest, EditingRequestsAreEchoedWithTheirStartCode) {
    // The edit request has no trailing NUL, yet its echo ends in one just like the browse echo.
    feed(makeBareTextMessage(MSG_EDIT_REQUEST, "a.txt"));
    feed(makeTextMessage(MSG_BROWSE_REQUEST, "b.txt"));
    const std::vector<Bytes> sent = sink.sent();
    ASSERT_EQ(sent.size(), 2u);
    // The two echoes differ only in their first byte and the byte just before the text; the rest
    // of the header and the NUL-terminated name match.
    const Bytes editEcho = {0x7A, 0x00, 0x00, 0x04, 0, 0, 0, 6, 0, 0, 0, 0, 0x04, 0x00, 0x00, 0x73,
                            'a',  '.',  't',  'x',  't', 0};
    const Bytes browseEcho = {0x7B, 0x00, 0x00, 0x04, 0, 0, 0, 6, 0, 0, 0, 0, 0x04, 0x00, 0x00, 0x75,
                              'b',  '.',  't',  'x',  't', 0};
    EXPECT_EQ(sent[0], editEcho) << qvtest::describe(sent[0]);
    EXPECT_EQ(sent[1], browseEcho) << qvtest::describe(sent[1]);
    EXPECT_TRUE(window.posted.empty());
}

TEST_F(ExecutorTest, EditingMessagesGoToTheRelay) {
    RecordingRelay relay;
    // Without this call the same editing messages are ignored, as the do-nothing test shows.
    executor.setEditingRelay(&relay);
    feed(makeTextMessage(MSG_EDIT_START, "Edit - a.txt", 80, 77));
    feed(makeBareTextMessage(MSG_EDIT_DATA, "record", 80, 77));
    feed(makeEmptyMessage(MSG_EDIT_END, 80, 77));
    feed(makeEmptyMessage(MSG_SAVE_FAILED, 0, 77));
    // Calls reach the relay in feed order: end arrives as a data call with an empty payload, and
    // save-failed arrives as a save call carrying its code's low byte.
    EXPECT_EQ(relay.calls, (std::vector<std::string>{"start 77 Edit - a.txt", "data 118 7", "data 119 0", "save 126"}));
}

std::vector<uint8_t> item(const std::string& children, const std::string& type, const std::string& id,
                          const std::string& text) {
    // Builds a nine-field item payload: child count, type, id and text, then fixed geometry 10,
    // 10, 100, 50 and an empty last field.
    return buildFields({children, type, id, text, "10", "10", "100", "50", ""});
}

TEST_F(ExecutorTest, DialogIsBuiltAndPostedWithItsOwner) {
    feed(makeEmptyMessage(MSG_DLG_BEGIN));
    feed(makeBytesMessage(MSG_DLG_ITEM, item("1", "DIALOG", "1001", "Title")));
    feed(makeBytesMessage(MSG_DLG_ITEM, item("0", "BUTTON", "10", "OK")));
    EXPECT_TRUE(window.posted.empty());
    // Nothing is posted until show; its argument, 1000, becomes param2 and the dialog item's id
    // becomes param1.
    feed(makeEmptyMessage(MSG_DLG_SHOW, 1000));
    ASSERT_EQ(window.posted.size(), 1u);
    const WindowMessage& show = window.posted[0];
    EXPECT_EQ(show.number, UM_SHOW_DIALOG);
    EXPECT_EQ(show.param1, 1001u);
    EXPECT_EQ(show.param2, 1000u);
    ASSERT_EQ(show.buffer1.size(), 5600u);
    // Item 0's id starts at byte 38 of the template, and 1001 is 0x03E9, so its low byte is 0xE9.
    EXPECT_EQ(show.buffer1[14 + 24], 0xE9);  // id 1001 = 0x03E9 of item 0
    // The template went with the message: another show has nothing to show.
    EXPECT_FALSE(executor.dialogBuilder().building());
    feed(makeEmptyMessage(MSG_DLG_SHOW));
    EXPECT_EQ(window.posted.size(), 1u);
}

TEST_F(ExecutorTest, ConstrainOptionIsReadWhenTheDialogIsBuilt) {
    // Set after the executor is constructed, so this only passes if options are read when the
    // dialog is built.
    options.constrain = true;
    feed(makeEmptyMessage(MSG_DLG_BEGIN));
    feed(makeBytesMessage(MSG_DLG_ITEM, item("0", "DIALOG", "1001", "Title")));
    feed(makeEmptyMessage(MSG_DLG_SHOW));
    ASSERT_EQ(window.posted.size(), 1u);
    EXPECT_EQ(window.posted[0].buffer1[2000], 0x03);  // title bar and system menu only
}

TEST_F(ExecutorTest, DialogOfSixtySevenItemsIsPostedWithoutTemplate) {
    feed(makeEmptyMessage(MSG_DLG_BEGIN));
    // The dialog item claims all 66 buttons as children, making 67 items; show still posts the
    // message and id, but with an empty template buffer.
    feed(makeBytesMessage(MSG_DLG_ITEM, item("66", "DIALOG", "1001", "Title")));
    for (int i = 1; i <= 66; ++i) feed(makeBytesMessage(MSG_DLG_ITEM, item("0", "BUTTON", std::to_string(i), "B")));
    feed(makeEmptyMessage(MSG_DLG_SHOW));
    ASSERT_EQ(window.posted.size(), 1u);
    EXPECT_EQ(window.posted[0].number, UM_SHOW_DIALOG);
    EXPECT_EQ(window.posted[0].param1, 1001u);
    EXPECT_TRUE(window.posted[0].buffer1.empty());
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Whatever a client sends, the executor neither crashes nor writes outside its buffers
// (the sanitizers watch); every dialog it posts has a template the window layer reads.
TEST_F(ExecutorTest, ArbitraryDefinitionsNeverOverrun) {
    uint32_t seed = 12345;
    // A fixed-seed linear congruential generator, so every run feeds the same inputs; the low 8
    // bits are dropped because they repeat with short periods.
    auto next = [&seed](uint32_t limit) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % limit;
    };
    const std::vector<std::string> types = {"DIALOG", "BUTTON", "FIELD", "EDITBOX", "LISTBOX", "MLISTBOX",
                                            "COMBOBOX", "CHECKBOX", "RADIOBUTTON", "LABEL", "MENU", "dialog", ""};
    const std::string menuChars = "(),ab~ ";
    for (int dialog = 0; dialog < 60; ++dialog) {
        feed(makeEmptyMessage(MSG_DLG_BEGIN));
        const uint32_t items = next(80);
        for (uint32_t i = 0; i < items; ++i) {
            std::string data;
            const bool mostlyValid = next(12) != 0;
            // Valid items choose among the first eleven types, leaving out the lowercase and empty
            // ones; the first valid item is always DIALOG.
            const std::string& type = i == 0 && mostlyValid ? types[0] : types[next(uint32_t(types.size()) - (mostlyValid ? 2 : 0))];
            // The first item claims every later item as a child; invalid later items claim -1 to 3
            // children.
            const int children = i == 0 ? int(items) - 1 : (mostlyValid ? 0 : int(next(5)) - 1);
            // About one item in thirty gets up to 2999 text characters, the rest fewer than 20;
            // MENU text uses brackets, commas, tildes and spaces.
            const uint32_t length = next(30) == 0 ? next(3000) : next(20);
            for (uint32_t k = 0; k < length; ++k) {
                data += type == "MENU" ? menuChars[next(uint32_t(menuChars.size()))] : char('A' + next(26));
            }
            std::vector<std::string> fields = {std::to_string(children), type, std::to_string(next(70000)), data,
                                               std::to_string(next(500)), "-7", "\xFF", "99999", next(2) ? "CHECKED" : "DISABLED"};
            fields.resize(mostlyValid ? 9 : next(9));
            std::vector<uint8_t> payload = buildFields(fields);
            // About one payload in ten gains a stray 0xEF at any position, the end included.
            if (next(10) == 0) payload.insert(payload.begin() + long(next(uint32_t(payload.size()) + 1)), 0xEF);
            feed(makeBytesMessage(MSG_DLG_ITEM, payload));
        }
        feed(makeEmptyMessage(MSG_DLG_SHOW, uint16_t(next(3))));
    }
    // Every show posts exactly one message, whether its dialog was accepted or not.
    ASSERT_EQ(window.posted.size(), 60u);
    int accepted = 0;
    for (const WindowMessage& post : window.posted) {
        EXPECT_EQ(post.number, UM_SHOW_DIALOG);
        if (post.buffer1.empty()) continue;
        ++accepted;
        DialogTemplate read;
        EXPECT_TRUE(readDialogTemplate(post.buffer1, read).ok());
    }
    // Requiring both accepted and rejected dialogs keeps the sequence exercising both the template
    // path and the empty-buffer path.
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, 60);
}

}  // namespace
}  // namespace qv
