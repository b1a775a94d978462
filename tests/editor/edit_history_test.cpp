// Undo and redo: every kind of change undone and redone (lines, cursor, selection and
// the Modified flag), typing runs as one step, mixed sequences back to the saved state,
// a random walk of changes undone and redone state by state, a loaded file saved
// byte for byte after its changes are undone, the memory bound dropping old steps, and
// the changes the history cannot hold (Replace All, Import Replace) asking first.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "document_lines.h"
#include "editor/document_file.h"
#include "editor/edit_buffer.h"
#include "editor/editor_commands.h"
#include "editor/find_replace.h"
#include "editor/line_commands.h"
#include "editor/line_edit.h"
#include "editor/selection_edit.h"
#include "test_dirs.h"
#include "test_files.h"

namespace qv {
namespace {

using Lines = std::vector<std::string>;

// With endsWithBreak false the records go inline, as "XY" into "abc" at column 2. With true the
// text after the cursor moves to a line of its own after the last record, as in the PasteLines
// case.
ClipContent clip(const Lines& records, bool endsWithBreak) {
    ClipContent content;
    for (const std::string& record : records) content.records.emplace_back(record.begin(), record.end());
    content.endsWithBreak = endsWithBreak;
    return content;
}

std::vector<uint8_t> bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Dereferences searchPattern's result without a check, so this is only called with short literal
// patterns that give one.
SearchPattern pattern(const std::u32string& text) {
    return *searchPattern(text, FindOptions::CaseSensitive, asciiPage());
}

// Builds the pending line-command table from pairs of command text and line number, in the order
// given.
PendingLineCommands commands(const std::vector<std::pair<std::string, long>>& entries) {
    PendingLineCommands table;
    for (const auto& [text, line] : entries) table.entries.push_back(PendingLineCommand{text, line});
    return table;
}

// Loads the cursor line once and types each byte through typeByte, which also gets the view. The
// cases show the cursor moving on: "ABC" at column 3 of "hello" gives "heABCllo". The ASSERT stops
// at the first refused byte.
void typeText(Document& document, ViewState& view, const std::string& text, bool insertMode) {
    EditBuffer buffer;
    loadEditBuffer(buffer, document, uint32_t(view.cursorLine));
    for (const char c : text) ASSERT_TRUE(typeByte(buffer, document, view, uint8_t(c), insertMode));
}

// Where the cursor and the selection stand.
struct Place {
    // Cursor line, cursor column and selection. The defaulted == compares all three, so undo and
    // redo must restore each of them.
    long line;
    long column;
    Selection selection;
    bool operator==(const Place&) const = default;
};
Place placeOf(const ViewState& view) { return Place{view.cursorLine, view.cursorColumn, view.selection}; }

// The scratch directory is made once per process, and every import case reuses this one path. Each
// case writes the file again before it imports.
std::string importPath() {
    static const std::string dir = qvtest::makeScratchDir("history");
    return dir + "/import.txt";
}

// One change in the table. The lines before it, the cursor and selection it starts from, the
// change itself, and the lines it must leave.
struct ChangeCase {
    const char* name;
    Lines before;
    long line;  // the cursor before the change
    long column;
    std::function<void(Document&, ViewState&)> change;
    Lines after;
    Selection selection = Selection{};  // selected before the change
    // Where undo puts the cursor when the change begins elsewhere (a CHANGE at its match).
    std::optional<Place> undoneAt = std::nullopt;
};

class ChangeTable : public testing::TestWithParam<ChangeCase> {};

// Each change must give exactly one step. After undo the lines, place and clear Modified flag are
// as before, and after redo the lines and place are as the change left them.
TEST_P(ChangeTable, UndoesAndRedoesAsOneStep) {
    const ChangeCase& c = GetParam();
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, c.before);
    view.cursorLine = c.line;
    view.cursorColumn = c.column;
    view.selection = c.selection;
    // Without undoneAt the place undo must restore is simply where the cursor and selection stood
    // before the change.
    const Place placeBefore = c.undoneAt.value_or(placeOf(view));
    c.change(document, view);
    ASSERT_EQ(qvtest::lineTexts(document), c.after);
    const Place placeAfter = placeOf(view);
    EXPECT_TRUE(document.has(DocFlags::Modified));
    EXPECT_EQ(document.history.undoSteps(), 1u) << "one step";
    EXPECT_FALSE(document.history.canRedo());

    view.cursorLine = 1;  // the cursor wandered off since
    view.cursorColumn = 1;
    clearSelection(view);
    // Undo must put the place back itself; the cursor was moved to 1,1 and the selection cleared
    // just before.
    ASSERT_TRUE(document.history.undo(document, view));
    EXPECT_EQ(qvtest::lineTexts(document), c.before);
    EXPECT_EQ(placeOf(view), placeBefore) << "the cursor and selection as before the change";
    EXPECT_FALSE(document.has(DocFlags::Modified)) << "back at the state loaded";
    EXPECT_FALSE(document.history.canUndo());
    EXPECT_TRUE(document.history.canRedo());

    ASSERT_TRUE(document.history.redo(document, view));
    EXPECT_EQ(qvtest::lineTexts(document), c.after);
    EXPECT_EQ(placeOf(view), placeAfter) << "the cursor and selection as the change left them";
    EXPECT_TRUE(document.has(DocFlags::Modified));
    EXPECT_TRUE(document.history.canUndo());
    EXPECT_FALSE(document.history.canRedo());

    // Back and forth once more: redo's record is as good as the first.
    ASSERT_TRUE(document.history.undo(document, view));
    EXPECT_EQ(qvtest::lineTexts(document), c.before);
    ASSERT_TRUE(document.history.redo(document, view));
    EXPECT_EQ(qvtest::lineTexts(document), c.after);
    // After two undo/redo cycles the bytes the history holds are still within its limit.
    EXPECT_LE(document.history.bytesHeld(), document.history.limit());
}

// INSERT and OVERTYPE differ only in their first field, and both use ASCII translation.
const CursorEditing INSERT{true, false, true, Translation::Ascii};
const CursorEditing OVERTYPE{false, false, true, Translation::Ascii};

INSTANTIATE_TEST_SUITE_P(
    EveryChange, ChangeTable,
    testing::Values(
        ChangeCase{"TypingRunInserted", {"hello", "x"}, 1, 3,
                   [](Document& d, ViewState& v) { typeText(d, v, "ABC", true); }, {"heABCllo", "x"}},
        ChangeCase{"TypingRunOvertyped", {"hello", "x"}, 1, 4,
                   [](Document& d, ViewState& v) { typeText(d, v, "XYZW", false); }, {"helXYZW", "x"}},
        ChangeCase{"TypingIntoAnEmptyLine", {"", "x"}, 1, 1,
                   [](Document& d, ViewState& v) { typeText(d, v, "new", false); }, {"new", "x"}},
        ChangeCase{"HexDigits", {"AB"}, 1, 2,
                   [](Document& d, ViewState& v) {
                       // 'A' is 0x41, so the digits '4' then '3' at column 2 make 0x43, 'C', and
                       // "AB" becomes "AC". The Typing EditStep held across both digits counts
                       // them as one step. Column 3 is the place redo must restore.
                       EditBuffer buffer;
                       loadEditBuffer(buffer, d, 1);
                       HexEntry entry;
                       EditStep step(d, &v, StepKind::Typing);
                       ASSERT_EQ(typeHexDigit(buffer, entry, d, 2, '4', false), HexTyping::FirstDigit);
                       ASSERT_EQ(typeHexDigit(buffer, entry, d, 2, '3', false), HexTyping::SecondDigit);
                       v.cursorColumn = 3;
                   },
                   {"AC"}},
        ChangeCase{"Split", {"abcdef", "z"}, 1, 4,
                   [](Document& d, ViewState& v) { ASSERT_EQ(splitLine(d, v, INSERT), LineEdit::Changed); },
                   {"abc", "def", "z"}},
        ChangeCase{"SplitWithAutoIndent", {"  ab"}, 1, 5,
                   [](Document& d, ViewState& v) { ASSERT_EQ(splitLine(d, v, INSERT), LineEdit::Changed); },
                   {"  ab", "  "}},
        ChangeCase{"SplitInOvertype", {"abcdef"}, 1, 3,
                   [](Document& d, ViewState& v) { ASSERT_EQ(splitLine(d, v, OVERTYPE), LineEdit::Changed); },
                   {"ab", "def"}},
        ChangeCase{"DeleteByte", {"abc"}, 1, 2,
                   [](Document& d, ViewState& v) {
                       // With pastEnd false the byte under the cursor, 'b', is deleted.
                       bool pastEnd = false;
                       ASSERT_EQ(deleteAtCursor(d, v, pastEnd), LineEdit::Changed);
                   },
                   {"ac"}},
        ChangeCase{"DeleteJoins", {"ab", "cd", "e"}, 1, 3,
                   [](Document& d, ViewState& v) {
                       bool pastEnd = true;
                       ASSERT_EQ(deleteAtCursor(d, v, pastEnd), LineEdit::Changed);
                   },
                   {"abcd", "e"}},
        ChangeCase{"DeleteLastByteEmptiesTheLine", {"a", "b"}, 1, 1,
                   [](Document& d, ViewState& v) {
                       // Deleting the only byte leaves an empty line; the line itself stays.
                       bool pastEnd = false;
                       ASSERT_EQ(deleteAtCursor(d, v, pastEnd), LineEdit::Changed);
                   },
                   {"", "b"}},
        ChangeCase{"Backspace", {"abc"}, 1, 3,
                   [](Document& d, ViewState& v) { ASSERT_EQ(backspaceAtCursor(d, v), LineEdit::Changed); }, {"ac"}},
        ChangeCase{"BackspaceJoins", {"ab", "cd"}, 2, 1,
                   [](Document& d, ViewState& v) { ASSERT_EQ(backspaceAtCursor(d, v), LineEdit::Changed); },
                   {"abcd"}},
        ChangeCase{"Tab", {"ab"}, 1, 2,
                   [](Document& d, ViewState& v) { ASSERT_EQ(tabForward(d, v, INSERT, 4), LineEdit::Changed); },
                   {"a  b"}},
        ChangeCase{"BackTab", {"abcdefghij"}, 1, 10,
                   [](Document& d, ViewState& v) { ASSERT_EQ(tabBackward(d, v, INSERT, 4), LineEdit::Changed); },
                   {"abcdefgj"}},
        ChangeCase{"DeleteSelectionOverLines", {"one", "two", "three", "four"}, 1, 2,
                   [](Document& d, ViewState& v) {
                       // Selection{1,2,3,2} takes in both of its ends. It removes "ne", the whole
                       // of "two" and "th", which leaves "o" + "ree".
                       ASSERT_TRUE(deleteRange(d, v, orderedSelection(v.selection), true));
                   },
                   {"oree", "four"}, Selection{1, 2, 3, 2}},
        ChangeCase{"DeleteEveryLine", {"one", "two"}, 1, 1,
                   [](Document& d, ViewState& v) { ASSERT_TRUE(deleteRange(d, v, wholeLines(1, 2), true)); },
                   {""}, Selection{1, 1, 3, 0}},
        ChangeCase{"PasteOneRecord", {"abc"}, 1, 2,
                   [](Document& d, ViewState& v) {
                       // A single record without a break is inserted inline: "a" + "XY" + "bc".
                       ASSERT_EQ(pasteContent(d, v, clip({"XY"}, false), true), PasteResult::Pasted);
                   },
                   {"aXYbc"}},
        ChangeCase{"PasteLines", {"abc", "z"}, 1, 2,
                   [](Document& d, ViewState& v) {
                       // "1" joins the head "a", "2" stands alone, and after the final break the
                       // tail "bc" follows "3" as its own line.
                       ASSERT_EQ(pasteContent(d, v, clip({"1", "2", "3"}, true), true), PasteResult::Pasted);
                   },
                   {"a1", "2", "3", "bc", "z"}},
        ChangeCase{"PasteOverSelection", {"abcdef"}, 1, 2,
                   [](Document& d, ViewState& v) {
                       // One EditStep around the delete and the paste makes them a single undo
                       // step. Selection{1,2,1,4} removes "bcd", and "Q" goes in at column 2,
                       // which gives "aQef".
                       EditStep step(d, &v);
                       ASSERT_TRUE(deleteRange(d, v, orderedSelection(v.selection), true));
                       ASSERT_EQ(pasteContent(d, v, clip({"Q"}, false), true), PasteResult::Pasted);
                   },
                   {"aQef"}, Selection{1, 2, 1, 4}},
        ChangeCase{"LineCommandsCopyAndDelete", {"L1", "L2", "L3", "L4", "L5"}, 2, 1,
                   [](Document& d, ViewState& v) {
                       // cc on 1 and 2 copies L1–L2, a on 5 places the copy after L5, and d on 3
                       // deletes L3. All of it runs as one step.
                       ASSERT_EQ(runLineCommands(d, v, commands({{"cc", 1}, {"cc", 2}, {"a", 5}, {"d", 3}})).outcome,
                                 LineCommandOutcome::Ran);
                   },
                   {"L1", "L2", "L4", "L5", "L1", "L2"}},
        ChangeCase{"LineCommandsMoveAndRepeat", {"L1", "L2", "L3", "L4", "L5"}, 1, 1,
                   [](Document& d, ViewState& v) {
                       // m on 5 moves L5 before L1, as b on 1 places it. rr on 2 and 3 repeats the
                       // L2–L3 block once after L3.
                       ASSERT_EQ(runLineCommands(d, v, commands({{"m", 5}, {"b", 1}, {"rr", 2}, {"rr", 3}})).outcome,
                                 LineCommandOutcome::Ran);
                   },
                   {"L5", "L1", "L2", "L3", "L2", "L3", "L4"}},
        ChangeCase{"LineCommandsDeleteAll", {"L1", "L2", "L3"}, 1, 1,
                   [](Document& d, ViewState& v) {
                       // dd from 1 to 3 deletes every line, which leaves one empty line, as
                       // deleteRange does for the whole document.
                       ASSERT_EQ(runLineCommands(d, v, commands({{"dd", 1}, {"dd", 3}})).outcome,
                                 LineCommandOutcome::Ran);
                   },
                   {""}},
        ChangeCase{"Replace", {"say cat", "cat"}, 1, 5,
                   [](Document& d, ViewState& v) {
                       // Selection{1,5,1,7} covers "cat". The four bytes "dog!" replace three, so
                       // the line grows by one.
                       ASSERT_EQ(replaceSelection(d, v, bytes("dog!")), ReplaceResult::Replaced);
                   },
                   {"say dog!", "cat"}, Selection{1, 5, 1, 7}},
        ChangeCase{"ReplaceAll", {"cat cat", "x", "catcat", "cat"}, 2, 1,
                   [](Document& d, ViewState& v) {
                       EXPECT_EQ(replaceAll(d, v, pattern(U"cat"), bytes("ox"), {}).replaced, 5);
                   },
                   {"ox ox", "x", "oxox", "ox"}},
        ChangeCase{"ChangeCommand", {"a cat", "cat"}, 1, 1,
                   [](Document& d, ViewState& v) {
                       runDocumentCommand(parseEditorCommand(U"C cat dog"), d, v, asciiPage(), 10, {});
                   },
                   {"a dog", "cat"}, Selection{}, Place{1, 3, Selection{1, 3, 1, 5}}},
        ChangeCase{"ChangeAllCommand", {"a cat", "cat"}, 1, 1,
                   [](Document& d, ViewState& v) {
                       // The quoted replacement carries its space, and ALL changes the match in
                       // both lines.
                       runDocumentCommand(parseEditorCommand(U"C cat 'big dog' ALL"), d, v, asciiPage(), 10, {});
                   },
                   {"a big dog", "big dog"}},
        ChangeCase{"ImportAppend", {"a", "b"}, 2, 1,
                   [](Document& d, ViewState& v) {
                       // The two CRLF records land after "b", the last line, where the cursor
                       // stands.
                       qvtest::writeFileBytes(importPath(), "c\r\nd\r\n");
                       ASSERT_EQ(importFile(d, v, importPath(), false, {}).result, LoadResult::Loaded);
                   },
                   {"a", "b", "c", "d"}},
        ChangeCase{"ImportReplace", {"a", "b", "c"}, 3, 1,
                   [](Document& d, ViewState& v) {
                       // Replace mode puts the imported records in place of all three lines, still
                       // as one undoable step.
                       qvtest::writeFileBytes(importPath(), "x\r\ny\r\n");
                       ASSERT_EQ(importFile(d, v, importPath(), true, {}).result, LoadResult::Loaded);
                   },
                   {"x", "y"}}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// ---- Steps and the saved state ----

class HistoryTest : public testing::Test {
protected:
    // Each test starts from these three loaded lines with Modified clear.
    void SetUp() override {
        qvtest::fillDocument(document, view, {"alpha", "beta", "gamma"});
    }
    void at(long line, long column) {
        view.cursorLine = line;
        view.cursorColumn = column;
    }
    Lines lines() const { return qvtest::lineTexts(document); }
    Document document;
    ViewState view;
};

// Typing runs join into one step until the cursor moves to another line or a save is marked. Undo
// then walks the steps back in order.
TEST_F(HistoryTest, TypingInOneLineIsOneStepUntilTheCursorMovesOrASave) {
    at(1, 6);
    typeText(document, view, "123", true);
    typeText(document, view, "45", true);  // goes on where the run stopped
    EXPECT_EQ(document.history.undoSteps(), 1u);
    // The cursor now stands on another line, so the next typing starts a new step.
    at(2, 1);
    typeText(document, view, "B", false);  // another line: another step
    EXPECT_EQ(document.history.undoSteps(), 2u);
    // The cursor stands at 2,2 after "B", so "E" carries on the same run and step: "Beta" becomes
    // "BEta".
    typeText(document, view, "E", false);
    document.history.markSaved(document);
    typeText(document, view, "T", false);  // after a save: a step of its own
    EXPECT_EQ(document.history.undoSteps(), 3u);
    EXPECT_EQ(lines(), (Lines{"alpha12345", "BETa", "gamma"}));

    // Undoing "T" reaches the state that was marked saved, so Modified is cleared.
    ASSERT_TRUE(document.history.undo(document, view));
    EXPECT_EQ(lines(), (Lines{"alpha12345", "BEta", "gamma"}));
    EXPECT_FALSE(document.has(DocFlags::Modified)) << "back at the state saved";
    // "B" and "E" are undone together as one run, and the cursor returns to 2,1, where the run
    // began.
    ASSERT_TRUE(document.history.undo(document, view));
    EXPECT_EQ(lines(), (Lines{"alpha12345", "beta", "gamma"}));
    EXPECT_TRUE(document.has(DocFlags::Modified));
    EXPECT_EQ(placeOf(view), (Place{2, 1, Selection{}}));
    ASSERT_TRUE(document.history.undo(document, view));
    EXPECT_EQ(lines(), (Lines{"alpha", "beta", "gamma"}));
    EXPECT_EQ(placeOf(view), (Place{1, 6, Selection{}}));
    EXPECT_FALSE(document.history.undo(document, view)) << "nothing more to undo";
}

// Inside one EditStep, "x" is typed and then backspaced, and a line is inserted after 3 and then
// erased at 4. The lines end as they began, so the step records nothing.
TEST_F(HistoryTest, ChangesThatCancelOutLeaveNoStep) {
    at(1, 2);
    {
        EditStep step(document, &view);
        typeText(document, view, "x", true);
        ASSERT_EQ(backspaceAtCursor(document, view), LineEdit::Changed);
        ASSERT_TRUE(insertAfter(document, 3));
        eraseLines(document, 4, 1);
    }
    EXPECT_EQ(lines(), (Lines{"alpha", "beta", "gamma"}));
    EXPECT_FALSE(document.history.canUndo()) << "nothing to undo";
    EXPECT_FALSE(document.has(DocFlags::Modified)) << "the document is as loaded";
}

TEST_F(HistoryTest, MixedChangesUndoneToTheSavedStateAndRedoneToTheEnd) {
    // states[i] holds the lines after change i; states[0] is the loaded document.
    std::vector<Lines> states{lines()};
    at(1, 3);
    ASSERT_EQ(splitLine(document, view, INSERT), LineEdit::Changed);
    states.push_back(lines());
    typeText(document, view, "new ", true);
    states.push_back(lines());
    view.selection = Selection{2, 1, 3, 2};
    ASSERT_TRUE(deleteRange(document, view, orderedSelection(view.selection), true));
    states.push_back(lines());
    ASSERT_EQ(pasteContent(document, view, clip({"P", "Q"}, true), true), PasteResult::Pasted);
    states.push_back(lines());
    ASSERT_EQ(runLineCommands(document, view, commands({{"r", 1}})).outcome, LineCommandOutcome::Ran);
    states.push_back(lines());
    EXPECT_GT(replaceAll(document, view, pattern(U"a"), bytes("AA"), {}).replaced, 0);
    states.push_back(lines());
    at(2, 1);
    ASSERT_EQ(backspaceAtCursor(document, view), LineEdit::Changed);
    states.push_back(lines());
    // Each of the seven changes above is exactly one step.
    ASSERT_EQ(document.history.undoSteps(), states.size() - 1);

    // Undo steps back through every state, and Modified stays set until state 0, the state loaded.
    for (size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(document.history.undo(document, view));
        ASSERT_EQ(lines(), states[i - 1]) << "after undoing change " << i;
        EXPECT_EQ(document.has(DocFlags::Modified), i - 1 != 0);
    }
    // Saved here: redoing away sets Modified, undoing back clears it.
    document.history.markSaved(document);
    for (size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(document.history.redo(document, view));
        ASSERT_EQ(lines(), states[i]) << "after redoing change " << i;
        EXPECT_TRUE(document.has(DocFlags::Modified));
    }
    // A save after undoing makes that state the saved one.
    ASSERT_TRUE(document.history.undo(document, view));
    ASSERT_TRUE(document.history.undo(document, view));
    // Two undos from the end leave state 5, which becomes the saved state. Redo to 6 sets
    // Modified, undo to 5 clears it, and undo to 4 sets it again.
    document.history.markSaved(document);
    EXPECT_FALSE(document.has(DocFlags::Modified));
    ASSERT_TRUE(document.history.redo(document, view));
    EXPECT_TRUE(document.has(DocFlags::Modified));
    ASSERT_TRUE(document.history.undo(document, view));
    EXPECT_FALSE(document.has(DocFlags::Modified));
    ASSERT_TRUE(document.history.undo(document, view));
    EXPECT_TRUE(document.has(DocFlags::Modified)) << "the state first loaded is no longer the saved one";
}

// "X" at 1,1 and "Y" at 3,1 are two steps. Undoing "Y" and then typing "Z" at 2,1 drops "Y" from
// redo for good.
TEST_F(HistoryTest, ANewChangeAfterUndoDropsTheRedoSteps) {
    at(1, 1);
    typeText(document, view, "X", false);
    at(3, 1);
    typeText(document, view, "Y", false);
    ASSERT_TRUE(document.history.undo(document, view));
    ASSERT_TRUE(document.history.canRedo());
    at(2, 1);
    typeText(document, view, "Z", false);
    EXPECT_FALSE(document.history.canRedo());
    EXPECT_FALSE(document.history.redo(document, view));
    EXPECT_EQ(lines(), (Lines{"Xlpha", "Zeta", "gamma"}));
}

// A random walk of changes: undoing walks back through every state, redoing forward.
TEST(HistoryWalk, EveryStateComesBack) {
    // A fixed seed makes the same walk each run.
    std::mt19937 random(7);
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, {"first line", "", "third", "fourth line here", "5"});
    std::vector<Lines> states{qvtest::lineTexts(document)};
    for (int i = 0; i < 400; ++i) {
        const long count = long(document.lineCount());
        // The cursor line is drawn from 1 to count.
        view.cursorLine = 1 + long(random() % uint32_t(count));
        // The column may be one past the line's length, the place just after its last byte.
        view.cursorColumn = 1 + long(random() % (lengthOfLine(document, view.cursorLine) + 1));
        clearSelection(view);
        bool pastEnd = false;
        // Nine kinds of change. Return values go unchecked, since a change may be refused or do
        // nothing; the step count below tells which happened.
        switch (random() % 9) {
        case 0: typeText(document, view, std::string(1 + random() % 3, char('a' + random() % 26)), random() % 2); break;
        case 1: splitLine(document, view, random() % 2 ? INSERT : OVERTYPE); break;
        case 2: deleteAtCursor(document, view, pastEnd); break;
        case 3: backspaceAtCursor(document, view); break;
        case 4: {
            // The end line is capped at count + 1, the same form DeleteEveryLine's
            // Selection{1,1,3,0} uses for two lines. The end column is drawn from 0 to 3.
            const long last = std::min(count + 1, view.cursorLine + long(random() % 3));
            deleteRange(document, view, SelectionRange{view.cursorLine, view.cursorColumn, last, long(random() % 4)},
                        true);
            break;
        }
        case 5: pasteContent(document, view, clip({"p", "", "qq"}, random() % 2), true); break;
        case 6: runLineCommands(document, view, commands({{"r", view.cursorLine}})); break;
        case 7: runLineCommands(document, view, commands({{"d", view.cursorLine}})); break;
        default: replaceAll(document, view, pattern(U"e"), bytes("E"), {}); break;
        }
        // A new step is a new state; a typing run that went on changes the last one.
        if (document.history.undoSteps() + 1 > states.size()) states.push_back(qvtest::lineTexts(document));
        else states.back() = qvtest::lineTexts(document);
    }
    // Each state after the first matches one step left to undo.
    ASSERT_EQ(document.history.undoSteps(), states.size() - 1);
    // More than 300 of the 400 changes made a step of their own.
    ASSERT_GT(states.size(), 300u) << "most changes of the walk are steps";
    for (size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(document.history.undo(document, view));
        ASSERT_EQ(qvtest::lineTexts(document), states[i - 1]) << "undo back to state " << i - 1;
        // After every undo the cursor still lies within the document's lines.
        ASSERT_GE(view.cursorLine, 1);
        ASSERT_LE(view.cursorLine, long(document.lineCount()));
    }
    // State 0 is the loaded state, so Modified is clear there.
    EXPECT_FALSE(document.has(DocFlags::Modified));
    for (size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(document.history.redo(document, view));
        ASSERT_EQ(qvtest::lineTexts(document), states[i]) << "redo to state " << i;
    }
}

// Undone changes of a loaded file save the file's own bytes: the lines restored keep
// the store's rules (buffers of their own, capacities) and nothing else changed.
TEST(HistoryOnLoadedFile, UndoneChangesSaveTheOriginalBytes) {
    const std::string dir = qvtest::makeScratchDir("history-load");
    std::string file;
    // 3000 records, each ending in CRLF; the saved file must come back byte for byte.
    for (int i = 0; i < 3000; ++i) file += "record " + std::to_string(i) + " of the file\r\n";
    qvtest::writeFileBytes(dir + "/f.txt", file);
    // The pool is sized for this file's name before the load.
    Document document(poolSizeForName(dir + "/f.txt"));
    document.fileName = dir + "/f.txt";
    ViewState view;
    ASSERT_EQ(loadFile(document, view).result, LoadResult::Loaded);
    std::mt19937 random(11);
    for (int i = 0; i < 200; ++i) {
        view.cursorLine = 1 + long(random() % document.lineCount());
        view.cursorColumn = 1 + long(random() % 10);
        // Every fourth change splits a line; the others backspace or type "zz", in insert mode on
        // even i.
        if (i % 4 == 0) ASSERT_EQ(splitLine(document, view, INSERT), LineEdit::Changed);
        else if (i % 4 == 1) backspaceAtCursor(document, view);
        else typeText(document, view, "zz", i % 2 == 0);
    }
    // dd on 10 and 2500 deletes a large block as one more step, which undo must restore.
    ASSERT_EQ(runLineCommands(document, view, commands({{"dd", 10}, {"dd", 2500}})).outcome, LineCommandOutcome::Ran);
    while (document.history.canUndo()) ASSERT_TRUE(document.history.undo(document, view));
    EXPECT_FALSE(document.has(DocFlags::Modified));
    // The save after undoing everything must write the file's own CRLF records.
    ASSERT_TRUE(saveFile(document).ok());
    EXPECT_EQ(qvtest::readFileBytes(dir + "/f.txt"), file);
}

// ---- The memory bound ----

TEST(HistoryBound, OldestStepsGoBeyondTheLimit) {
    Document document;
    ViewState view;
    // 200 lines of 100 bytes each, with an 8 KiB bound.
    qvtest::fillDocument(document, view, Lines(200, std::string(100, 'l')));
    document.history.setLimit(8 * 1024);
    std::vector<Lines> states{qvtest::lineTexts(document)};
    for (long n = 1; n <= 200; ++n) {
        view.cursorLine = n;
        view.cursorColumn = 1;
        view.selection = Selection{n, 1, n, 100};
        // Selection{n,1,n,100} takes in both of its ends, so each step removes all 100 bytes of
        // line n. With at least 100 bytes per step, fewer than 82 steps fit in 8192 bytes.
        ASSERT_TRUE(deleteRange(document, view, orderedSelection(view.selection), true));  // 100 bytes a step
        states.push_back(qvtest::lineTexts(document));
        ASSERT_LE(document.history.bytesHeld(), document.history.limit());
    }
    const size_t kept = document.history.undoSteps();
    EXPECT_GT(kept, 10u);
    EXPECT_LT(kept, 200u) << "the oldest steps were dropped";
    for (size_t i = 0; i < kept; ++i) ASSERT_TRUE(document.history.undo(document, view));
    EXPECT_FALSE(document.history.canUndo());
    // After undoing kept steps the document stands at the state kept changes before the end,
    // states[200 - kept].
    EXPECT_EQ(qvtest::lineTexts(document), states[200 - kept]) << "back to the oldest state kept";
    EXPECT_TRUE(document.has(DocFlags::Modified)) << "the state loaded is out of reach";
    while (document.history.canRedo()) ASSERT_TRUE(document.history.redo(document, view));
    EXPECT_EQ(qvtest::lineTexts(document), states.back());
}

// A single step larger than the whole bound drops every step before it, as well as the step
// itself.
TEST(HistoryBound, AStepBeyondTheLimitDropsTheHistory) {
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, Lines(100, std::string(100, 'l')));
    document.history.setLimit(4 * 1024);
    view.cursorLine = 1;
    typeText(document, view, "x", false);
    ASSERT_TRUE(document.history.canUndo());
    // Deleting 10,000 bytes cannot be kept in 4 KiB.
    ASSERT_TRUE(deleteRange(document, view, wholeLines(1, 100), true));
    EXPECT_EQ(qvtest::lineTexts(document), Lines{""});
    EXPECT_FALSE(document.history.canUndo());
    EXPECT_TRUE(document.has(DocFlags::Modified));
    EXPECT_EQ(document.history.bytesHeld(), 0u);
    typeText(document, view, "y", false);
    // After the drop, the "y" step is kept. Undoing it gives back the empty line, and Modified
    // stays set because the loaded state is out of reach.
    ASSERT_TRUE(document.history.undo(document, view)) << "later changes are kept again";
    EXPECT_EQ(qvtest::lineTexts(document), Lines{""});
    EXPECT_TRUE(document.has(DocFlags::Modified));
}

// With a limit of 0 no step is kept. Replace All does not ask first, even though its callback is
// empty.
TEST(HistoryBound, ZeroTurnsUndoOff) {
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, {"abc"});
    document.history.setLimit(0);
    typeText(document, view, "x", false);
    EXPECT_EQ(qvtest::lineTexts(document), Lines{"xbc"});
    EXPECT_FALSE(document.history.canUndo());
    EXPECT_TRUE(document.has(DocFlags::Modified));
    EXPECT_EQ(replaceAll(document, view, pattern(U"b"), bytes("B"), {}).replaced, 1) << "no question without undo";
}

struct ConsentCase {
    const char* name;
    bool consent;
};

class TooLargeToUndo : public testing::TestWithParam<ConsentCase> {};

// 2000 lines of 15 bytes each, with a 16 KiB bound. The "!" typed at 7,2 makes one step first. The
// callback must be called once, before anything is replaced. If it declines, nothing changes,
// including the cursor at 7,3 and that one step. If it consents, all 4000 matches (two per line)
// are replaced and the history is dropped.
TEST_P(TooLargeToUndo, ReplaceAllAsksFirst) {
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, Lines(2000, "a cat and a cat"));
    document.history.setLimit(16 * 1024);
    view.cursorLine = 7;
    view.cursorColumn = 2;
    typeText(document, view, "!", false);
    const Lines before = qvtest::lineTexts(document);
    int asked = 0;
    const ReplaceAllResult result = replaceAll(document, view, pattern(U"cat"), bytes("dog"), [&] {
        ++asked;
        EXPECT_EQ(qvtest::lineTexts(document), before) << "asked before anything is replaced";
        return GetParam().consent;
    });
    EXPECT_EQ(asked, 1);
    if (!GetParam().consent) {
        EXPECT_TRUE(result.declined);
        EXPECT_EQ(result.replaced, 0);
        EXPECT_EQ(qvtest::lineTexts(document), before);
        EXPECT_EQ(placeOf(view), (Place{7, 3, Selection{}})) << "the cursor where typing left it";
        EXPECT_EQ(document.history.undoSteps(), 1u) << "the history is untouched";
        return;
    }
    EXPECT_FALSE(result.declined);
    EXPECT_EQ(result.replaced, 4000);
    EXPECT_EQ(qvtest::lineText(document, 2000), "a dog and a dog");
    EXPECT_FALSE(document.history.canUndo()) << "replaced without undo";
    EXPECT_TRUE(document.has(DocFlags::Modified));
}

// Replacing 2000 lines through an import asks once. If it declines, the result is Declined and the
// document, with Modified still clear, is untouched. If it consents, the one imported line
// replaces them all and nothing is left to undo.
TEST_P(TooLargeToUndo, ImportReplaceAsksFirst) {
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, Lines(2000, "line of the document"));
    document.history.setLimit(16 * 1024);
    qvtest::writeFileBytes(importPath(), "imported\r\n");
    int asked = 0;
    const LoadReport report = importFile(document, view, importPath(), true, [&] {
        ++asked;
        return GetParam().consent;
    });
    EXPECT_EQ(asked, 1);
    if (!GetParam().consent) {
        EXPECT_EQ(report.result, LoadResult::Declined);
        EXPECT_EQ(document.lineCount(), 2000u);
        EXPECT_FALSE(document.has(DocFlags::Modified));
        return;
    }
    EXPECT_EQ(report.result, LoadResult::Loaded);
    EXPECT_EQ(qvtest::lineTexts(document), Lines{"imported"});
    EXPECT_FALSE(document.history.canUndo());
    EXPECT_TRUE(document.has(DocFlags::Modified));
}

INSTANTIATE_TEST_SUITE_P(Consent, TooLargeToUndo, testing::Values(ConsentCase{"Declined", false}, ConsentCase{"Given", true}),
                         [](const testing::TestParamInfo<ConsentCase>& info) { return std::string(info.param.name); });

// Replace All over many lines stays undoable within a bound far below the document's
// size: the history keeps the replaced bytes, not the lines.
TEST(HistoryBound, ReplaceAllKeepsOnlyTheReplacedBytes) {
    Document document;
    ViewState view;
    // 20000 lines of 73 bytes, about 1.46 MB, with a 512 KiB bound.
    qvtest::fillDocument(document, view, Lines(20000, std::string(70, '.') + "cat"));  // 1.4 MB of lines
    document.history.setLimit(512 * 1024);
    // The callback would decline, so 20000 replacements mean no question was needed.
    EXPECT_EQ(replaceAll(document, view, pattern(U"cat"), bytes("dog"), [] { return false; }).replaced, 20000);
    ASSERT_TRUE(document.history.canUndo());
    // At most 12 bytes per replacement, 240000 bytes in all, far below the size of the lines
    // themselves.
    EXPECT_LE(document.history.bytesHeld(), 20000u * 12);
    ASSERT_TRUE(document.history.undo(document, view));
    EXPECT_EQ(qvtest::lineText(document, 20000), std::string(70, '.') + "cat");
    EXPECT_FALSE(document.has(DocFlags::Modified));
}

struct LimitCase {
    const char* text;
    std::optional<size_t> limit;
};

class LimitTable : public testing::TestWithParam<LimitCase> {};

TEST_P(LimitTable, Parses) { EXPECT_EQ(parseHistoryLimit(GetParam().text), GetParam().limit) << GetParam().text; }

INSTANTIATE_TEST_SUITE_P(
    HistoryLimit, LimitTable,
    testing::Values(LimitCase{"67108864", 67108864}, LimitCase{"64M", size_t(64) << 20}, LimitCase{"64m", size_t(64) << 20},
                    LimitCase{"512K", 512 * 1024}, LimitCase{"2G", size_t(2) << 30}, LimitCase{"0", 0},
                    LimitCase{"", std::nullopt}, LimitCase{"M", std::nullopt}, LimitCase{"64MB", std::nullopt},
                    LimitCase{"-1", std::nullopt}, LimitCase{"1.5M", std::nullopt}, LimitCase{" 64M", std::nullopt},
                    LimitCase{"99999999999999999999", std::nullopt}, LimitCase{"17179869184G", std::nullopt}));

// Each new Document reads HISTORY_LIMIT_VARIABLE when it is built. An unreadable or unset value
// gives HISTORY_LIMIT_DEFAULT. The variable is unset again at the end for the tests that follow.
TEST(HistoryLimit, TheEnvironmentSetsNewDocuments) {
    ASSERT_EQ(setenv(HISTORY_LIMIT_VARIABLE, "3M", 1), 0);
    EXPECT_EQ(Document().history.limit(), size_t(3) << 20);
    ASSERT_EQ(setenv(HISTORY_LIMIT_VARIABLE, "lots", 1), 0);
    EXPECT_EQ(Document().history.limit(), HISTORY_LIMIT_DEFAULT) << "an unreadable value gives the default";
    ASSERT_EQ(unsetenv(HISTORY_LIMIT_VARIABLE), 0);
    EXPECT_EQ(Document().history.limit(), HISTORY_LIMIT_DEFAULT);
}

}  // namespace
}  // namespace qv
