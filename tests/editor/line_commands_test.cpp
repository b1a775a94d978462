// The line-command executor on a document of ten lines L1 to L10: copies, moves,
// deletes and repeats of single lines and blocks, the target rules, the clipboard
// content a copy leaves, and invalid tables (unknown or unpaired commands, a source
// without a target) that change nothing.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "document_lines.h"
#include "editor/line_commands.h"

namespace qv {
namespace {

// Each line's text names its starting number, so RunCase::after can list the expected order by
// those numbers and linesNamed turns it back into texts.
std::vector<std::string> tenLines() {
    std::vector<std::string> lines;
    for (int i = 1; i <= 10; ++i) lines.push_back("L" + std::to_string(i));
    return lines;
}

// Entries keep the given order, each pairing a command text with the line number it was typed on;
// BlockDeleteInEitherOrder relies on the second "dd" lying above the first.
PendingLineCommands tableOf(const std::vector<std::pair<std::string, long>>& entries) {
    PendingLineCommands table;
    for (const auto& [text, line] : entries) table.entries.push_back(PendingLineCommand{text, line});
    return table;
}

// "L<n>" for each number.
std::vector<std::string> linesNamed(const std::vector<int>& numbers) {
    std::vector<std::string> lines;
    for (int n : numbers) lines.push_back("L" + std::to_string(n));
    return lines;
}

// InvalidTable reuses this with an empty after list, since an invalid table must leave tenLines()
// as it was.
struct RunCase {
    const char* name;
    std::vector<std::pair<std::string, long>> entries;
    std::vector<int> after;  // the lines afterwards, by their former numbers
};

class RunTable : public testing::TestWithParam<RunCase> {};

TEST_P(RunTable, ChangesTheLines) {
    const RunCase& c = GetParam();
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, tenLines());
    view.cursorLine = 4;
    view.cursorColumn = 2;
    const LineCommandRun run = runLineCommands(document, view, tableOf(c.entries));
    EXPECT_EQ(run.outcome, LineCommandOutcome::Ran);
    EXPECT_EQ(qvtest::lineTexts(document), linesNamed(c.after));
    EXPECT_TRUE(document.has(DocFlags::Modified));
    EXPECT_EQ(view.cursorLine, 4) << "the cursor stays";
    EXPECT_EQ(view.cursorColumn, 2);
}

// Entry numbers keep naming the lines they were typed on. In MoveDeleteAndRepeat, moving L9 before
// L3 gives 1,2,9,3,4,5,6,7,8,10. The "dd" pair on 4 and 5 then removes L4 and L5 rather than
// whatever now sits at positions 4 and 5, and "r" on 1 repeats L1, giving 1,1,2,9,3,6,7,8,10. A
// block pair bounds its range in either order: "mm" on 9 and 7 in BlockMoveUp moves L7 to L9
// before L2.
INSTANTIATE_TEST_SUITE_P(
    LineCommands, RunTable,
    testing::Values(
        RunCase{"CopyAfter", {{"c", 2}, {"a", 5}}, {1, 2, 3, 4, 5, 2, 6, 7, 8, 9, 10}},
        RunCase{"MoveBefore", {{"m", 9}, {"b", 3}}, {1, 2, 9, 3, 4, 5, 6, 7, 8, 10}},
        RunCase{"MoveDownwards", {{"m", 2}, {"a", 5}}, {1, 3, 4, 5, 2, 6, 7, 8, 9, 10}},
        RunCase{"BlockDeleteInEitherOrder", {{"dd", 7}, {"dd", 4}}, {1, 2, 3, 8, 9, 10}},
        RunCase{"BlockRepeat", {{"rr", 2}, {"rr", 3}}, {1, 2, 3, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        RunCase{"BlockCopy", {{"cc", 3}, {"cc", 5}, {"a", 1}}, {1, 3, 4, 5, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        RunCase{"BlockMoveDown", {{"mm", 2}, {"mm", 3}, {"a", 8}}, {1, 4, 5, 6, 7, 8, 2, 3, 9, 10}},
        RunCase{"BlockMoveUp", {{"mm", 9}, {"mm", 7}, {"b", 2}}, {1, 7, 8, 9, 2, 3, 4, 5, 6, 10}},
        RunCase{"CopyBeforeTheFirstLine", {{"c", 3}, {"b", 1}}, {3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        RunCase{"CopyAfterTheLastLine", {{"c", 1}, {"a", 10}}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1}},
        RunCase{"BlockCopyAfterTheLastLine", {{"cc", 1}, {"cc", 2}, {"a", 10}}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2}},
        RunCase{"SingleDelete", {{"d", 4}}, {1, 2, 3, 5, 6, 7, 8, 9, 10}},
        RunCase{"AnythingBeginningWithDDeletes", {{"d3", 4}}, {1, 2, 3, 5, 6, 7, 8, 9, 10}},
        RunCase{"DeleteTheLastLine", {{"d", 10}}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        RunCase{"RepeatTheLastLine", {{"r", 10}}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10}},
        RunCase{"AWinsOverB", {{"a", 6}, {"c", 1}, {"b", 3}}, {1, 2, 3, 4, 5, 6, 1, 7, 8, 9, 10}},
        RunCase{"TheLastAOfSeveralCounts", {{"a", 2}, {"c", 1}, {"a", 8}}, {1, 2, 3, 4, 5, 6, 7, 8, 1, 9, 10}},
        RunCase{"BlanksAroundACommandAreIgnored", {{"  c", 1}, {"a  ", 2}, {"", 7}}, {1, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10}},
        RunCase{"MoveOntoItself", {{"m", 5}, {"a", 5}}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        // Later steps find their lines where earlier steps left them.
        RunCase{"CopyThenDeleteBelowIt", {{"c", 2}, {"a", 5}, {"d", 7}}, {1, 2, 3, 4, 5, 2, 6, 8, 9, 10}},
        RunCase{"MoveDeleteAndRepeat", {{"m", 9}, {"b", 3}, {"dd", 4}, {"dd", 5}, {"r", 1}},
                {1, 1, 2, 9, 3, 6, 7, 8, 10}}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

class InvalidTable : public testing::TestWithParam<RunCase> {};

TEST_P(InvalidTable, ChangesNothing) {
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, tenLines());
    const LineCommandRun run = runLineCommands(document, view, tableOf(GetParam().entries));
    EXPECT_EQ(run.outcome, LineCommandOutcome::Invalid);
    EXPECT_EQ(qvtest::lineTexts(document), tenLines());
    EXPECT_FALSE(document.has(DocFlags::Modified));
    EXPECT_FALSE(run.copied.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    LineCommands, InvalidTable,
    testing::Values(RunCase{"UnpairedBlockCopy", {{"cc", 6}}, {}}, RunCase{"UnpairedBlockCopyWithTarget", {{"cc", 6}, {"a", 2}}, {}},
                    RunCase{"UnpairedBlockMove", {{"mm", 3}, {"a", 8}}, {}}, RunCase{"UnpairedDelete", {{"dd", 3}}, {}},
                    RunCase{"UnpairedRepeat", {{"rr", 3}}, {}},
                    RunCase{"ThreeOfAPair", {{"dd", 1}, {"dd", 3}, {"dd", 5}}, {}},
                    RunCase{"CopyWithoutTarget", {{"c", 2}}, {}}, RunCase{"MoveWithoutTarget", {{"m", 2}}, {}},
                    RunCase{"TargetWithoutSource", {{"a", 2}}, {}}, RunCase{"UnknownText", {{"x", 2}, {"d", 3}}, {}},
                    RunCase{"CapitalLetters", {{"D", 2}}, {}}, RunCase{"TwoSources", {{"c", 1}, {"m", 2}, {"a", 5}}, {}},
                    RunCase{"TargetInsideAMovedBlock", {{"mm", 2}, {"mm", 6}, {"a", 4}}, {}},
                    RunCase{"DeletedTwice", {{"d", 5}, {"dd", 4}, {"dd", 6}}, {}},
                    RunCase{"RepeatOfADeletedLine", {{"r", 5}, {"dd", 4}, {"dd", 6}}, {}},
                    RunCase{"LineBeyondTheDocument", {{"d", 11}}, {}}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(LineCommands, ACopyLeavesTheLinesForTheClipboard) {
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, tenLines());
    const LineCommandRun single = runLineCommands(document, view, tableOf({{"c", 2}, {"a", 5}}));
    ASSERT_TRUE(single.copied.has_value());
    // The copy reports one record holding the two bytes of L2, flagged as a whole line, even
    // though the run already pasted it after L5.
    EXPECT_EQ(*single.copied, (ClipContent{{{'L', '2'}}, true})) << "line 2 as a whole line";

    // This second run works on the eleven lines the copy left and must report no clipboard
    // content, because a delete takes nothing to the clipboard.
    const LineCommandRun deleted = runLineCommands(document, view, tableOf({{"d", 1}}));
    EXPECT_EQ(deleted.outcome, LineCommandOutcome::Ran);
    EXPECT_FALSE(deleted.copied.has_value()) << "a delete copies nothing";
}

TEST(LineCommands, AnEmptyTableIsNothingPending) {
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, tenLines());
    EXPECT_EQ(runLineCommands(document, view, tableOf({})).outcome, LineCommandOutcome::NothingPending);
    // Entries whose text is empty or all blanks count as no command, so this table is
    // NothingPending rather than Invalid.
    EXPECT_EQ(runLineCommands(document, view, tableOf({{"", 3}, {"   ", 4}})).outcome, LineCommandOutcome::NothingPending);
    EXPECT_FALSE(document.has(DocFlags::Modified));
}

TEST(LineCommands, DeletingEveryLineLeavesOneEmptyLine) {
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, tenLines());
    view.cursorLine = 9;
    ASSERT_EQ(runLineCommands(document, view, tableOf({{"dd", 1}, {"dd", 10}})).outcome, LineCommandOutcome::Ran);
    EXPECT_EQ(qvtest::lineTexts(document), std::vector<std::string>{""});
    EXPECT_EQ(view.cursorLine, 1);
}

// A 30000-byte line copied next to itself needs a second buffer as large, and the test expects
// NoMemory from the document built with these sizes. The count staying at 2 shows no partial copy
// was left behind.
TEST(LineCommands, ACopyThePoolCannotHoldStops) {
    Document document(4096, 48 * 1024);
    ViewState view;
    qvtest::fillDocument(document, view, {std::string(30000, 'x'), "short"});
    const LineCommandRun run = runLineCommands(document, view, tableOf({{"c", 1}, {"a", 2}}));
    EXPECT_EQ(run.outcome, LineCommandOutcome::NoMemory);
    EXPECT_EQ(document.lineCount(), 2u);
}

}  // namespace
}  // namespace qv
