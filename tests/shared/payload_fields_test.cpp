// Splitting and building 0xEF-separated payloads as every reader does.
#include <gtest/gtest.h>

#include <ostream>

#include "shared/message_codes.h"
#include "shared/payload_fields.h"

namespace qv {
namespace {

// One table row: a label used as the test name, a raw payload, and the fields splitFields must
// return for it.
struct SplitCase {
    const char* name;
    std::string payload;
    std::vector<std::string> fields;
};

// Makes gtest print the label instead of dumping the struct's bytes.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

class SplitFields : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitFields, MatchesReaderRules) {
    EXPECT_EQ(splitFields(GetParam().payload), GetParam().fields);
}

// Escapes are split into separate literals as in "a\xEF" "b", because "\xEFb" would parse as one
// hex escape. The rows fix the rules: a run of 0xEF counts as one separator, leading separators
// are skipped, a lone 0xFF is an empty field but stays inside text, and a NUL ends the payload.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitFields,
    testing::Values(
        SplitCase{"Plain", "a\xEF" "b\xEF", {"a", "b"}},
        SplitCase{"RunCountsAsOne", "a\xEF\xEF\xEF" "b\xEF", {"a", "b"}},
        SplitCase{"LeadingSeparatorsSkipped", "\xEF\xEF" "a\xEF", {"a"}},
        SplitCase{"EmptyMarkIsEmpty", "a\xEF\xFF\xEF" "c\xEF", {"a", "", "c"}},
        SplitCase{"EmptyMarkInsideTextKept", "a\xFF" "b\xEF", {"a\xFF" "b"}},
        SplitCase{"NoTrailingSeparator", "text\xEFOKCANCEL", {"text", "OKCANCEL"}},
        SplitCase{"StopsAtNul", std::string("a\xEF" "b\0c\xEF", 6), {"a", "b"}},
        SplitCase{"Empty", "", {}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(BuildFields, EmptyValuesBecomeTheMarkAndRoundTrip) {
    const std::vector<std::string> values = {"3", "DIALOG", "", "Title", "0"};
    // An empty value is written as 0xFF, because a plain empty field would become a run of
    // separators and vanish on split. Every value, including the last, is followed by 0xEF.
    const std::vector<uint8_t> payload = buildFields(values);
    const std::vector<uint8_t> expected = {'3', 0xEF, 'D', 'I', 'A', 'L', 'O', 'G', 0xEF, 0xFF, 0xEF,
                                           'T', 'i', 't', 'l', 'e', 0xEF, '0', 0xEF};
    EXPECT_EQ(payload, expected);
    EXPECT_EQ(splitFields(payload.data(), payload.size()), values);
}

}  // namespace
}  // namespace qv
