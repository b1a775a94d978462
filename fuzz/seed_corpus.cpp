// Writes the seed inputs of every fuzz target into <folder>/<target>/seed-<name>, made
// with the system's own encoders from the cases of the tests: wire messages, item
// definitions and templates, menu definitions, connection blocks, record files, typed
// commands, clipboard blocks and event texts. Run by hand after a target's input layout
// changes: fuzz_seed_corpus fuzz/corpus
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "conn/dialog_builder.h"
#include "conn/menu_definition.h"
#include "editor/clipboard_forms.h"
#include "platform/message_channel.h"
#include "shared/connection_block.h"
#include "shared/message.h"
#include "shared/message_codes.h"
#include "shared/payload_fields.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the string's chars byte for byte with no terminator, so texts built with an explicit
// length keep their embedded NUL bytes in the seed.
Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The left operand is taken by value and the right one appended to that copy, so chains such as
// `Bytes{pipe} + three` never change the named buffers they start from.
Bytes operator+(Bytes left, const Bytes& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// Gathers the seed files under one root folder and counts them; each target gets its own
// subfolder.
class Corpus {
public:
    explicit Corpus(std::filesystem::path root) : root_(std::move(root)) {}

    // Writes `bytes` to <root>/<target>/seed-<name>, replacing a file of that name.
    // create_directories makes the folder on the first call for a target and finds it present
    // after that.
    void add(const std::string& target, const std::string& name, const Bytes& bytes) {
        const std::filesystem::path folder = root_ / target;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / ("seed-" + name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Counts each call, so the total printed by main is the number of add calls.
        ++written_;
    }
    size_t written() const { return written_; }

private:
    std::filesystem::path root_;
    size_t written_ = 0;
};

// ---- message reader: control byte (bit 7 TCP/IP, bit 6 bounded, low bits read size), stream

Bytes wire(const qv::Message& message) {
    // A message as a reader meets it on the stream: its encoded header, then its payload bytes.
    const qv::HeaderBytes header = qv::encodeHeader(message.header);
    return Bytes(header.begin(), header.end()) + message.payload;
}

// A header announcing `length` with only `sent` payload bytes behind it.
Bytes announced(uint32_t code, uint32_t length, size_t sent) {
    // Only code and length are set, so every other header field keeps its default.
    qv::MessageHeader header;
    header.code = code;
    header.length = length;
    const qv::HeaderBytes bytes = qv::encodeHeader(header);
    // The payload is `sent` copies of 'p'. With sent below length the stream ends inside the
    // payload: announced(MSG_DLG_ITEM, 200, 50) leaves 150 announced bytes that never come.
    return Bytes(bytes.begin(), bytes.end()) + Bytes(sent, 'p');
}

void messageReaderSeeds(Corpus& corpus) {
    // The control byte is an OR of these flags with a read size in the low bits. For example, pipe
    // | bounded | 7 gives 0x47: bounded reads of seven bytes on the pipe.
    const uint8_t pipe = 0x00, tcp = 0x80, bounded = 0x40;
    const Bytes item = wire(qv::makeBytesMessage(qv::MSG_DLG_ITEM, qv::buildFields({"0", "BUTTON", "10", "OK", "5", "5", "40", "12", ""}), 1002));
    const Bytes title = wire(qv::makeTextMessage(qv::MSG_OPEN, "Colour picker"));
    const Bytes show = wire(qv::makeEmptyMessage(qv::MSG_DLG_SHOW, 1001, 7));
    const Bytes bare = wire(qv::makeBareTextMessage(qv::MSG_EVENT, "PUSHBUTTON", 1002));
    // Three messages back to back, so one seed makes the reader find each message boundary.
    const Bytes three = title + item + show;
    corpus.add("message_reader", "pipe-three-messages", Bytes{pipe} + three);
    corpus.add("message_reader", "pipe-byte-reads", Bytes{uint8_t(pipe | 1)} + three);
    corpus.add("message_reader", "pipe-seven-byte-reads-bounded", Bytes{uint8_t(pipe | bounded | 7)} + three + bare);
    corpus.add("message_reader", "tcp-three-messages", Bytes{tcp} + three);
    // Keeps only the first 10 bytes of the encoded title message, so the stream ends early.
    corpus.add("message_reader", "tcp-header-cut", Bytes{uint8_t(tcp | 5)} + Bytes(title.begin(), title.begin() + 10));
    corpus.add("message_reader", "pipe-payload-cut", Bytes{uint8_t(pipe | 16)} + show + announced(qv::MSG_DLG_ITEM, 200, 50));
    // Announces exactly MAX_SOCKET_PAYLOAD, sends all of it, then a show message. The largest
    // payload the socket limit allows is followed by one more message.
    corpus.add("message_reader", "tcp-largest-payload", Bytes{uint8_t(tcp | 3)} + announced(qv::MSG_MSGBOX, qv::MAX_SOCKET_PAYLOAD, qv::MAX_SOCKET_PAYLOAD) + show);
    // One byte past MAX_SOCKET_PAYLOAD, with only 300 payload bytes and then a show message behind
    // the header.
    corpus.add("message_reader", "tcp-payload-skipped", Bytes{tcp} + announced(qv::MSG_MSGBOX, qv::MAX_SOCKET_PAYLOAD + 1, 300) + show);
    corpus.add("message_reader", "tcp-near-4-gib-skipped", Bytes{uint8_t(tcp | bounded)} + announced(qv::MSG_OPEN, 0xFFFFFFF0, 64));
    // The two pipe seeds announce one byte over MAX_PIPE_PAYLOAD and exactly MAX_PIPE_PAYLOAD,
    // each with only 64 bytes sent.
    corpus.add("message_reader", "pipe-beyond-limit-ends", Bytes{pipe} + announced(qv::MSG_OPEN, qv::MAX_PIPE_PAYLOAD + 1, 64));
    corpus.add("message_reader", "pipe-at-limit-cut", Bytes{uint8_t(pipe | bounded)} + announced(qv::MSG_OPEN, qv::MAX_PIPE_PAYLOAD, 64));
}

// ---- dialog: control byte (bit 0 constrained, bit 1 raw template), items or template

Bytes items(const std::vector<std::vector<std::string>>& definitions) {
    Bytes out;
    // Each item is its fields as buildFields lays them out plus one zero byte, the same payload
    // shape handed to addItem below.
    for (const auto& fields : definitions) out = out + qv::buildFields(fields) + Bytes{0};
    return out;
}

void dialogSeeds(Corpus& corpus) {
    // In each set below, the DIALOG row's first field equals the number of rows after it.
    // `refused` is the exception: it says 3 but gives one row, and that row is a second DIALOG.
    const std::vector<std::vector<std::string>> allKinds = {
        {"12", "DIALOG", "1001", "All kinds", "0", "0", "200", "120", "\xFF"},
        {"0", "MENU", "50", "(File,Edit(Cut,Paste))", "9", "9", "9", "9", "\xFF"},
        {"0", "COMBOBOX", "20", "\xFF", "5", "5", "80", "40", "\xFF"},
        {"0", "BUTTON", "10", "Push", "5", "5", "40", "12", "DISABLED"},
        {"0", "RADIOBUTTON", "31", "One", "5", "5", "40", "12", "CHECKED"},
        {"0", "RADIOBUTTON", "32", "Two", "5", "5", "40", "12", "UNCHECKED"},
        {"0", "CHECKBOX", "33", "Check", "5", "5", "40", "12", "CHECKED"},
        {"0", "LABEL", "34", "Label", "5", "5", "40", "12", "disabled"},
        {"0", "FIELD", "35", "Field", "5", "5", "40", "12", "DISABLED"},
        {"0", "LISTBOX", "36", "\xFF", "5", "5", "40", "12", "\xFF"},
        {"0", "MLISTBOX", "37", "\xFF", "5", "5", "40", "12", "CHECKED"},
        {"0", "EDITBOX", "38", "\xFF", "5", "5", "40", "12", "DISABLED"},
        {"0", "FIELD", "39", "\xFF", "5", "5", "40", "12", "\xFF"},
    };
    // Number fields written with a sign, a leading space and trailing letters, and a text of
    // "\xFF" in the bounds column.
    const std::vector<std::vector<std::string>> small = {
        {"1", "DIALOG", "1001", "Title", "5", "6", "200", "100", ""},
        {"0", "BUTTON", "10", "\xFF", "-3", " 7", "\xFF", "12abc", "ENABLED"},
    };
    // Bounds at the extremes of a signed 16-bit value, 32767 and -32768, and an item text holding
    // CR LF.
    const std::vector<std::vector<std::string>> huge = {
        {"1", "DIALOG", "1001", "Huge", "0", "0", "32767", "32767", ""},
        {"0", "EDITBOX", "10", "one\r\ntwo", "-32768", "-32768", "32767", "32767", ""},
    };
    const std::vector<std::vector<std::string>> nested = {
        {"2", "DIALOG", "1001", "Outer", "0", "0", "100", "100", ""},
        {"1", "LABEL", "11", "parent", "5", "5", "40", "12", ""},
        {"0", "FIELD", "12", "child", "5", "5", "40", "12", ""},
    };
    const std::vector<std::vector<std::string>> refused = {
        {"3", "DIALOG", "1001", "Short", "0", "0", "100", "100", ""},
        {"0", "DIALOG", "1002", "Inner", "0", "0", "10", "10", ""},
    };
    // Item seeds use control bytes 0 and 1; template seeds further down use 2 and 3.
    corpus.add("dialog_template", "items-all-kinds", Bytes{0} + items(allKinds));
    corpus.add("dialog_template", "items-all-kinds-constrained", Bytes{1} + items(allKinds));
    corpus.add("dialog_template", "items-small", Bytes{0} + items(small));
    corpus.add("dialog_template", "items-huge-constrained", Bytes{1} + items(huge));
    corpus.add("dialog_template", "items-nested", Bytes{0} + items(nested));
    corpus.add("dialog_template", "items-refused", Bytes{0} + items(refused));
    // Builds a real template for three of the sets with DialogTemplateBuilder, one addItem per
    // row. `small` and `refused` are seeded only as item lists.
    for (const auto& [name, definitions] : {std::pair{"all-kinds", allKinds}, std::pair{"huge", huge}, std::pair{"nested", nested}}) {
        qv::DialogTemplateBuilder builder;
        builder.begin();
        for (const auto& fields : definitions) {
            const Bytes payload = qv::buildFields(fields) + Bytes{0};
            builder.addItem(payload.data(), payload.size(), false);
        }
        // The calls run in the order begin, then addItem for each row, then finish. The finished
        // template bytes are seeded twice, once under each control byte.
        const qv::FinishedDialog done = builder.finish();
        corpus.add("dialog_template", std::string("template-") + name, Bytes{2} + done.templateBytes);
        corpus.add("dialog_template", std::string("template-") + name + "-constrained", Bytes{3} + done.templateBytes);
    }
}

// ---- menu: definitions, and the templates they make

void menuSeeds(Corpus& corpus) {
    std::string deep;
    // 49 copies of "(A". With the leading "(B" that makes 50 open parentheses, closed by the 50
    // ')' below.
    for (int i = 0; i < 49; ++i) deep += "(A";
    // Includes unbalanced definitions ("open" lacks one ')' and "text-after-end" has text past the
    // last one). "fills-the-buffer" is 2048 - 17 = 2031 x's inside two parentheses, 2033 bytes in
    // all.
    const std::vector<std::pair<std::string, std::string>> definitions = {
        {"flat", "(File,Edit)"},
        {"submenu", "(Item ~1(SubItem ~1,SubItem ~2))"},
        {"submenu-then-text", "(A(B)C)"},
        {"empty-item", "()"},
        {"nameless-submenu", "(A,(B))"},
        {"nested-nameless", "((A))"},
        {"fifty-levels", "(B" + deep + std::string(50, ')')},
        {"open", "(A(B)"},
        {"text-after-end", "(A)B"},
        {"open-after-submenu", "(A(B)(C))"},
        {"fills-the-buffer", "(" + std::string(2048 - 17, 'x') + ")"},
    };
    // Every definition is seeded as text. A template seed is added only when parseMenuDefinition
    // accepts the definition, so refused ones give one seed and accepted ones two.
    for (const auto& [name, definition] : definitions) {
        corpus.add("menu", "definition-" + name, bytesOf(definition));
        const qv::MenuParse parse = qv::parseMenuDefinition(definition);
        if (parse.ok()) corpus.add("menu", "template-" + name, parse.menuTemplate);
    }
}

// ---- connection block

void connectionBlockSeeds(Corpus& corpus) {
    // Three blocks of listed kinds are filled through their fields and setters. A fourth has kind
    // 0x7777 and a name array filled entirely with 'n', leaving no room for anything shorter.
    qv::ConnectionBlock tcp;
    tcp.kind = qv::KIND_TCPIP;
    tcp.handle = 7;
    tcp.sessionCounter = 0x100;
    tcp.readyEvent = 0x210;
    tcp.closeEvent = 0x214;
    tcp.setName("host (10.0.0.1)");
    qv::ConnectionBlock pipe;
    pipe.kind = qv::KIND_NPIPE;
    pipe.setName("\\PIPE\\QUORVANE\\P0001234");
    qv::ConnectionBlock appc;
    appc.kind = qv::KIND_APPC;
    appc.handle = -1;
    appc.setName("NETWORK.PARTNER");
    appc.setModeName("#INTER");
    qv::ConnectionBlock full;
    full.kind = 0x7777;
    full.name.fill('n');
    for (const auto& [name, block] : {std::pair{"tcpip", tcp}, std::pair{"npipe", pipe}, std::pair{"appc", appc},
                                      std::pair{"unknown-kind-full-name", full}}) {
        const qv::BlockBytes bytes = qv::encodeBlock(block);
        corpus.add("connection_block", name, Bytes(bytes.begin(), bytes.end()));
    }
    // Overwrites byte 7 of an encoded TCP/IP block with 'X'. The "short" seed is the same eight
    // characters followed by just two bytes.
    qv::BlockBytes unsigned_ = qv::encodeBlock(tcp);
    unsigned_[7] = 'X';
    corpus.add("connection_block", "no-signature", Bytes(unsigned_.begin(), unsigned_.end()));
    corpus.add("connection_block", "short", bytesOf("$CONNBLK\x03\x60"));
}

// ---- record reader: control bytes (format, length), then the file

void recordReaderSeeds(Corpus& corpus) {
    // Format codes: 0 CR-LF, 1 LF, 2 header (1 + byte1 % 4), 3 fixed, 4 fixed absolute,
    // 5 header of signed byte1, 6 fixed of signed bytes 1-2, 7 four-byte header.
    // Source (bits 6-7): 0 file, 1 pipe, 2 import appended, 3 import replacing.
    const auto control = [](uint8_t format, uint8_t source, uint16_t length) {
        // The format goes in bits 0-2 and the source in bits 6-7, then the 16-bit length high byte
        // first. For example, control(2, 3, 1) gives 0xC2, 0x00, 0x01.
        return Bytes{uint8_t(format | (source << 6)), uint8_t(length >> 8), uint8_t(length)};
    };
    // One 40000-byte line, seeded with its CR LF.
    const std::string longLine(40000, 'L');
    // Each case is a name, three control bytes and the file body. Bodies holding NULs give an
    // explicit length, such as 12 for header-2. Strings are split before hex digits, as in "\x03"
    // "abc", because a \x escape would otherwise take in the following a, b and c.
    const std::vector<std::tuple<std::string, Bytes, std::string>> cases = {
        {"crlf-lines", control(0, 0, 0), "abc\r\n\r\ndef\r\n"},
        {"crlf-last-line-open", control(0, 0, 0), "abc\r\ndef"},
        {"crlf-end-of-file-mark", control(0, 0, 0), "abc\x1A\r\nx\r\n\x1A"},
        {"crlf-binary", control(0, 0, 0), std::string("ab\0cd\r\nxyz", 10)},
        {"crlf-long-line", control(0, 0, 0), longLine + "\r\n"},
        {"lf-lines", control(1, 0, 0), "a\nb\n\nc"},
        {"lf-on-pipe", control(1, 1, 0), "a\nb\n"},
        {"fixed-80", control(3, 0, 80 - 8), std::string(100, 'h')},
        {"fixed-8", control(3, 0, 0), "12345678abc"},
        {"fixed-absolute", control(4, 0, 10 - 8), "0123456789abc"},
        {"fixed-invalid-length", control(6, 0, 0), "abcdef"},
        {"header-2", control(2, 0, 1), std::string("\0\x05hello\0\0\0\x01x", 12)},
        {"header-1", control(2, 0, 0), std::string("\x03" "abc\x00\x01z", 7)},
        {"header-3", control(2, 0, 2), std::string("\0\0\x02hi", 5)},
        {"header-4", control(2, 0, 3), std::string("\0\0\0\x02hi", 6)},
        {"header-longer-than-file", control(2, 0, 3), std::string("\0\0\0\x10" "abc", 7)},
        {"header-cut", control(2, 0, 1), std::string("\0\x02hi\0", 5)},
        {"header-near-4-gib", control(7, 0, 0), std::string("\xFF\xFF\xFF\xF0xyz", 7)},
        {"header-4-gib-on-pipe", control(7, 1, 0), std::string("\xFF\xFF\xFF\xFFxyz", 7)},
        {"header-size-5", control(5, 0, 5 << 8), std::string("\0\0\0\0\x01x", 6)},
        {"header-size-0", control(5, 0, 0), "x"},
        {"pipe-records", control(7, 1, 0), std::string("\0\0\0\x03one\0\0\0\0\0\0\0\x03two", 18)},
        {"pipe-fixed", control(3, 1, 80 - 8), std::string(170, 'f')},
        {"import-appended", control(0, 2, 0), "one\r\ntwo\r\n"},
        {"import-replacing", control(2, 3, 1), std::string("\0\x03one\0\x03two", 10)},
    };
    // Each seed is the control bytes followed by the body's bytes.
    for (const auto& [name, head, file] : cases) corpus.add("record_reader", name, head + bytesOf(file));
}

// ---- editor command line

void editorCommandSeeds(Corpus& corpus) {
    // Commands in mixed case and short forms, quoted and hex operands, malformed ones, and editor
    // argument lines with slash options. "up-largest-count" writes LONG_MAX in decimal.
    const std::vector<std::pair<std::string, std::string>> typed = {
        {"find", "FIND cat"},
        {"find-quoted", "  f 'two words' "},
        {"find-double-quoted", "find \"it's\""},
        {"find-hex", "F X'C1c2'"},
        {"change", "C old new"},
        {"change-all-hex", "change 'a b' x'41' all"},
        {"change-all", "CHANGE alpha omega ALL"},
        {"locate", "LOCATE 12"},
        {"locate-short", "l 3"},
        {"top", "top"},
        {"bottom", "BOT"},
        {"up", "UP"},
        {"down", "down 40"},
        {"save", "SAVE"},
        {"hex", "hex"},
        {"unclosed-quote", "FIND 'abc"},
        {"surplus-operand", "TOP 3"},
        {"negative", "UP -3"},
        {"up-largest-count", "UP " + std::to_string(LONG_MAX)},
        {"arguments-fixed", "/L:F80 /EBCDIC records.dat"},
        {"arguments-pipe", "\"Edit title\" \\PIPE\\P0000042\\WINEDIT\\F1.2 /L:V2 /NOSAVE"},
        {"arguments-refused", "/L:F7 file"},
        {"arguments-absolute", "/L:F133! /NONEW /NOOPEN /NOSAVEAS x"},
    };
    for (const auto& [name, line] : typed) corpus.add("editor_command", name, bytesOf(line));
}

// ---- raw clipboard

void rawClipboardSeeds(Corpus& corpus) {
    // Each content is records plus a flag. They pass through encodeRawClip, so these seeds are
    // blocks in the raw form itself.
    const std::vector<std::pair<std::string, qv::ClipContent>> contents = {
        {"one-record-in-line", {{bytesOf("12")}, false}},
        {"whole-line", {{bytesOf("new")}, true}},
        {"three-records", {{bytesOf("1"), bytesOf("2"), bytesOf("3")}, false}},
        {"empty-last-record", {{bytesOf("1"), bytesOf("")}, false}},
        {"every-byte", {{Bytes{0x00, 0x0D, 0x0A, 0xFF, 0xEE, 0x1A}, Bytes{0xC1, 0xC2}}, true}},
    };
    for (const auto& [name, content] : contents) corpus.add("raw_clipboard", "raw-" + name, qv::encodeRawClip(content));
    // Plain texts, seeded as their bytes without encodeRawClip. "nul" gives length 5 so the NUL
    // and "cd" stay in.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"lines", "one\r\ntwo\r\nthree"},
        {"bare-lfs", "a\n\nb\n"},
        {"cr-without-lf", "a\rb"},
        {"nul", std::string("ab\0cd", 5)},
    };
    for (const auto& [name, text] : texts) corpus.add("raw_clipboard", "text-" + name, bytesOf(text));
}

// ---- event texts

void eventTextSeeds(Corpus& corpus) {
    // Event texts with one or both quote kinds, selection operands and an empty text, which gives
    // a zero-byte seed file.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"pushbutton", "PUSHBUTTON"},
        {"apostrophe", "It's here"},
        {"both-quotes", "say \"hi\" it's"},
        {"selection", "ITEMSELECTED 1 2"},
        {"selection-enter", "ITEMSELECTED_ENTER 3"},
        {"menu", "MENUSELECT 7"},
        {"dialog-close", "DIALOGCLOSE"},
        {"empty", ""},
    };
    for (const auto& [name, text] : texts) corpus.add("event_text", name, bytesOf(text));
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the corpus root, is required. Anything else exits with 2, not the 0 of
    // a finished run.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_corpus <corpus folder>\n");
        return 2;
    }
    Corpus corpus(argv[1]);
    // Each seeding function writes only into its own target's subfolder under the root.
    messageReaderSeeds(corpus);
    dialogSeeds(corpus);
    menuSeeds(corpus);
    connectionBlockSeeds(corpus);
    recordReaderSeeds(corpus);
    editorCommandSeeds(corpus);
    rawClipboardSeeds(corpus);
    eventTextSeeds(corpus);
    std::printf("wrote %zu seed inputs under %s\n", corpus.written(), argv[1]);
    return 0;
}
