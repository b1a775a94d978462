// The line store: capacity rules, look-up by number, insertion and removal across
// blocks (checked against a plain list), pool exhaustion, selection and Untitled names.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/document.h"

namespace qv {
namespace {

// Copies exactly length bytes, so no terminator is needed; callers skip zero-length lines, whose
// text pointer can be null.
std::string textOf(const Line& line) { return std::string(reinterpret_cast<const char*>(line.text), line.length); }

// Collects all line texts in order and maps empty lines to empty strings; the callback returns
// true each time because the full-list comparison needs every line visited.
std::vector<std::string> linesOf(const Document& document) {
    std::vector<std::string> texts;
    document.lines.forEach([&](const Line& line) {
        texts.push_back(line.length ? textOf(line) : std::string());
        return true;
    });
    return texts;
}

// Worked capacities: a 3-byte record gets 80 bytes, a 200-byte record 201 (its length plus one),
// and an empty record no buffer; longestLength follows the widest record, 200.
TEST(LineStore, LoadedRecordsGetTheirCapacities) {
    Document document;
    ViewState view;
    RecordAppender appender(document, view);
    const std::string three(3, 'a'), twoHundred(200, 'b');
    ASSERT_TRUE(appender.append(reinterpret_cast<const uint8_t*>(three.data()), 3));
    ASSERT_TRUE(appender.append(reinterpret_cast<const uint8_t*>(twoHundred.data()), 200));
    ASSERT_TRUE(appender.append(nullptr, 0));
    ASSERT_TRUE(appender.finish());
    ASSERT_EQ(document.lineCount(), 3u);
    EXPECT_EQ(lineByNumber(document, 1).capacity, 80u);
    EXPECT_EQ(lineByNumber(document, 2).capacity, 201u);
    EXPECT_EQ(lineByNumber(document, 3).capacity, 0u);
    EXPECT_EQ(lineByNumber(document, 3).text, nullptr);
    EXPECT_EQ(document.longestLength, 200u);
    // The bytes past a new buffer's text are zero.
    const Line& first = lineByNumber(document, 1);
    // Bytes 3 to 79, after "aaa", must all be zero.
    for (uint32_t i = 3; i < first.capacity; ++i) ASSERT_EQ(first.text[i], 0) << i;
}

TEST(LineStore, EmptyInputAndCreateEmpty) {
    Document document;
    ViewState view;
    RecordAppender appender(document, view);
    ASSERT_TRUE(appender.finish());
    ASSERT_EQ(document.lineCount(), 1u);
    EXPECT_EQ(lineByNumber(document, 1).capacity, 0u);

    document.title = "T";
    document.flags = DocFlags::NoSave;
    view.cursorLine = 9;
    ASSERT_TRUE(createEmpty(document, view));
    EXPECT_EQ(document.lineCount(), 1u);
    EXPECT_EQ(lineByNumber(document, 1).capacity, 80u);
    EXPECT_EQ(lineByNumber(document, 1).length, 0u);
    EXPECT_EQ(view.cursorLine, 1);
    EXPECT_TRUE(view.documentReady);
    EXPECT_EQ(document.flags, DocFlags::NoSave);
    EXPECT_EQ(windowTitle(document), "QVEDIT - T");
    document.title.reset();
    document.fileName = "Untitled";
    EXPECT_EQ(windowTitle(document), "QVEDIT - Untitled");
}

TEST(LineStore, LookupClampsToTheEnds) {
    Document document;
    ViewState view;
    RecordAppender appender(document, view);
    for (int i = 1; i <= 1000; ++i) {
        const std::string text = std::to_string(i);
        ASSERT_TRUE(appender.append(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size())));
    }
    ASSERT_TRUE(appender.finish());
    EXPECT_EQ(textOf(lineByNumber(document, 0)), "1");
    EXPECT_EQ(textOf(lineByNumber(document, -5)), "1");
    EXPECT_EQ(textOf(lineByNumber(document, 1001)), "1000");
    EXPECT_EQ(textOf(lineByNumber(document, 777)), "777");
    EXPECT_EQ(textOf(lineByNumber(document, 256)), "256");
    EXPECT_EQ(textOf(lineByNumber(document, 257)), "257");
    EXPECT_EQ(lengthOfLine(document, 1000), 4u);

    // Worked: top 990 gives topLine 991, and 991 + 24 = 1015 is cut to the last line, 1000; a
    // negative top clamps to 1, and the window then ends at 1 + 24 = 25.
    scrollTop(document, 990, 24);
    EXPECT_EQ(document.topLine, 991u);
    EXPECT_EQ(document.lineAfterWindow, 1000u);
    scrollTop(document, -5000, 24);
    EXPECT_EQ(document.topLine, 1u);
    EXPECT_EQ(document.lineAfterWindow, 25u);
}

// Random insertions, removals and text changes, compared line by line with a plain list.
TEST(LineStore, EditsMatchAPlainList) {
    // The model starts as one empty string because createEmpty leaves one empty line; seed 7
    // repeats the same 3000 steps on every run.
    Document document;
    ViewState view;
    ASSERT_TRUE(createEmpty(document, view));
    std::vector<std::string> model{""};
    std::mt19937 random(7);
    for (int step = 0; step < 3000; ++step) {
        const uint32_t count = uint32_t(model.size());
        // at runs from 0 to count and counts the lines before the insertion point, the same index
        // vector::insert takes, so both ends get exercised.
        const uint32_t at = uint32_t(random() % (count + 1));
        switch (random() % 4) {
        case 0: {  // a run of lines, sometimes crossing several blocks
            // One insertion in three is a run of up to 700 lines, enough to span several blocks.
            const uint32_t howMany = random() % 3 == 0 ? 1 + random() % 700 : 1;
            ASSERT_TRUE(document.lines.insertEmpty(at, howMany));
            model.insert(model.begin() + at, howMany, std::string());
            break;
        }
        case 1: {
            // first is 1-based, and first - 1 + howMany may pass the end; the model clamps with
            // min, so eraseLines must stop at the last line.
            const uint32_t first = 1 + random() % count;
            const uint32_t howMany = 1 + random() % (random() % 5 == 0 ? 600 : 3);
            eraseLines(document, first, howMany);
            model.erase(model.begin() + (first - 1), model.begin() + std::min<size_t>(first - 1 + howMany, count));
            // Removing every line must still leave one empty line in the document, as the count
            // check after the switch demands.
            if (model.empty()) model.emplace_back();
            break;
        }
        default: {
            const uint32_t n = 1 + random() % count;
            // Texts run 4 + digits + 0 to 119 bytes, often past the 80-byte first buffer, so
            // setLineText must grow it.
            const std::string text = "line" + std::to_string(step) + std::string(random() % 120, 'x');
            ASSERT_TRUE(setLineText(document, n, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()),
                                    GrowMargin::Typing));
            model[n - 1] = text;
        }
        }
        ASSERT_EQ(document.lineCount(), model.size()) << "step " << step;
        const uint32_t probe = 1 + random() % uint32_t(model.size());
        const Line& line = lineByNumber(document, probe);
        ASSERT_EQ(line.length ? textOf(line) : std::string(), model[probe - 1]) << "step " << step;
    }
    EXPECT_EQ(linesOf(document), model);
}

TEST(LineStore, GrowTextKeepsTheTextAndAddsTheMargin) {
    Document document;
    ViewState view;
    ASSERT_TRUE(createEmpty(document, view));
    const std::string text = "abc";
    ASSERT_TRUE(setLineText(document, 1, reinterpret_cast<const uint8_t*>(text.data()), 3, GrowMargin::Typing));
    EXPECT_EQ(lineByNumber(document, 1).capacity, 80u);  // fits: unchanged
    // Asking for 100 bytes with the Split margin gives capacity 124, more than asked, and keeps
    // "abc".
    ASSERT_TRUE(growText(document, 1, 100, GrowMargin::Split));
    EXPECT_EQ(lineByNumber(document, 1).capacity, 124u);
    EXPECT_EQ(textOf(lineByNumber(document, 1)), "abc");
    releaseText(document, 1);
    EXPECT_EQ(lineByNumber(document, 1).capacity, 0u);
    EXPECT_EQ(lineByNumber(document, 1).length, 0u);
    ASSERT_TRUE(insertAfter(document, 1));
    EXPECT_EQ(document.lineCount(), 2u);
    EXPECT_TRUE(document.has(DocFlags::Modified));  // each primitive's change is a step of the history
}

// 64 KiB is the pool limit the loop must reach; each 100-byte record takes a 101-byte buffer, and
// the 10000 bound catches a pool that never refuses.
TEST(LineStore, PoolExhaustionIsReported) {
    Document document(4096, 64 * 1024);
    ViewState view;
    RecordAppender appender(document, view);
    const std::string record(100, 'r');
    int added = 0;
    while (appender.append(reinterpret_cast<const uint8_t*>(record.data()), 100)) {
        ++added;
        ASSERT_LT(added, 10000) << "the pool limit was not enforced";
    }
    EXPECT_GT(added, 100);
    EXPECT_EQ(document.lineCount(), uint32_t(added));
    // Refusals change nothing: the 101-byte buffer survives a failed growth to 1 MiB, and a
    // refused 5000-line insertion adds none of its lines.
    EXPECT_FALSE(growText(document, 1, 1 << 20, GrowMargin::Paste));
    EXPECT_EQ(lineByNumber(document, 1).capacity, 101u);  // unchanged
    EXPECT_FALSE(document.lines.insertEmpty(1, 5000));
    EXPECT_EQ(document.lineCount(), uint32_t(added));
}

// A record length near 2^32 (a 4-byte length header announces up to 2^32 - 1) asks for
// a buffer of that size, never for one whose 32-bit size wrapped to a few bytes that the
// record would then be copied into. The pool's limit refuses the real size here.
TEST(LineStore, RecordLengthsNearFourGibibytesNeverWrapTheBuffer) {
    const std::string kept = "kept";
    const std::vector<uint8_t> source(64, 'x');  // never read: every length below is refused
    // The third length plus the Typing margin is exactly 2^32, which a 32-bit sum wraps to 0; the
    // first two overflow as soon as one byte is added.
    for (const uint32_t length : {UINT32_MAX, UINT32_MAX - 1, UINT32_MAX - uint32_t(GrowMargin::Typing) + 1}) {
        Document document(4096, 16 * 1024 * 1024);
        ViewState view;
        RecordAppender appender(document, view);
        ASSERT_TRUE(appender.append(reinterpret_cast<const uint8_t*>(kept.data()), 4));
        // Called directly, past the appender; the refusal must add no line.
        EXPECT_FALSE(document.lines.appendRecord(source.data(), length, MIN_CAPACITY)) << length;
        EXPECT_EQ(document.lineCount(), 1u) << length;

        EXPECT_FALSE(setLineText(document, 1, source.data(), length, GrowMargin::Typing)) << length;
        EXPECT_FALSE(growText(document, 1, length, GrowMargin::Typing)) << length;
        EXPECT_EQ(textOf(lineByNumber(document, 1)), kept) << length;
        EXPECT_EQ(lineByNumber(document, 1).capacity, MIN_CAPACITY) << length;
    }
}

// A released 100-byte buffer comes back at the same address for the next 100-byte request,
// cleared; 200000 bytes exceed the 8192 limit and give null.
TEST(LineStore, PoolReusesReturnedBuffers) {
    LinePool pool(4096, 8192);
    uint8_t* a = pool.allocate(100);
    ASSERT_NE(a, nullptr);
    a[5] = 7;
    pool.release(a, 100);
    uint8_t* b = pool.allocate(100);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b[5], 0);  // handed out zero-filled again
    uint8_t* large = pool.allocate(200000);
    EXPECT_EQ(large, nullptr);  // beyond the limit
    // Worked: -1 gives POOL_SIZE_NEW, and a 1 MiB file (0x100000) gets a 2 MiB pool (0x200000).
    EXPECT_EQ(poolSizeForFile(-1), POOL_SIZE_NEW);
    EXPECT_EQ(poolSizeForFile(1000), POOL_SIZE_SMALL);
    EXPECT_EQ(poolSizeForFile(0x100000), size_t(0x200000));
}

// With the cursor one past the end of a 5-character line, the anchor goes on column 5, the last
// character; column 2, inside the line, is kept as it is.
TEST(Selection, CursorBeyondTheEndMarksTheColumnBefore) {
    ViewState view;
    view.cursorLine = 3;
    view.cursorColumn = 6;  // line of length 5: one past the end
    startSelection(view, 5);
    EXPECT_EQ(view.selection.anchorLine, 3);
    EXPECT_EQ(view.selection.anchorColumn, 5);
    view.cursorColumn = 2;
    extendSelection(view, 5);
    EXPECT_EQ(view.selection.endColumn, 2);
    clearSelection(view);
    EXPECT_FALSE(view.selection.active());
    EXPECT_EQ(view.selection.endColumn, -1);
}

// The counter is process-wide: the first name has no number, then come 1 and 2, and giving one
// back makes the next take repeat 2, so this expects no earlier take in the process.
TEST(UntitledNames, CountUpAndACancelGivesTheNumberBack) {
    EXPECT_EQ(takeUntitledName(), "Untitled");
    EXPECT_EQ(takeUntitledName(), "Untitled1");
    EXPECT_EQ(takeUntitledName(), "Untitled2");
    giveBackUntitledName();
    EXPECT_EQ(takeUntitledName(), "Untitled2");
}

}  // namespace
}  // namespace qv
