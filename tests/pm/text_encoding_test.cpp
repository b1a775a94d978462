// The connection's text encoding: untouched bytes 0x80 to 0xFF come back identical in
// every encoding, texts typed on the workstation come back in the chosen encoding, and
// what an encoding cannot write becomes "?".
#include <gtest/gtest.h>

#include <string>

#include "pm/text_encoding.h"

namespace qv {
namespace {

class TextEncoding : public testing::Test {
protected:
    void TearDown() override { ASSERT_TRUE(setTextEncoding(DEFAULT_TEXT_ENCODING)); }
};

std::string allHighBytes() {
    std::string bytes;
    for (int byte = 0x80; byte <= 0xFF; ++byte) bytes += char(byte);
    return bytes;
}

TEST_F(TextEncoding, EveryByteComesBackIdenticalInEveryEncoding) {
    const std::string samples[] = {allHighBytes(), "caf\xe9", "\xc3\xa9t\xc3", "\xf0\x9f\x98\x80 ok \xed\xa0\x80",
                                   std::string("a\0b", 3)};
    for (const std::string& name : offeredTextEncodings()) {
        ASSERT_TRUE(setTextEncoding(name)) << name;
        EXPECT_EQ(textEncoding(), name);
        for (const std::string& bytes : samples) EXPECT_EQ(encodeText(decodeText(bytes)), bytes) << name;
    }
}

TEST_F(TextEncoding, TypedTextsComeBackInTheConnectionsEncoding) {
    const QString typed = QString::fromUtf8("caf\xc3\xa9 \xc3\xbc\xc3\x9f");  // "café üß"
    const struct {
        const char* encoding;
        std::string bytes;      // of "café üß"
        std::string euroSign;   // of "€": "?" where the encoding has none
    } cases[] = {
        {"UTF-8", "caf\xc3\xa9 \xc3\xbc\xc3\x9f", "\xe2\x82\xac"},
        {"IBM850", "caf\x82 \x81\xe1", "?"},
        {"IBM437", "caf\x82 \x81\xe1", "?"},
        {"ISO-8859-1", "caf\xe9 \xfc\xdf", "?"},
        {"ISO-8859-15", "caf\xe9 \xfc\xdf", "\xa4"},
        {"WINDOWS-1252", "caf\xe9 \xfc\xdf", "\x80"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(setTextEncoding(c.encoding)) << c.encoding;
        EXPECT_EQ(encodeText(typed), c.bytes) << c.encoding;
        EXPECT_EQ(decodeText(c.bytes), typed) << c.encoding;
        EXPECT_EQ(encodeText(QString::fromUtf8("\xe2\x82\xac")), c.euroSign) << c.encoding;
    }
    // A character beyond 16 bits that a code page cannot write is one "?".
    ASSERT_TRUE(setTextEncoding("IBM850"));
    EXPECT_EQ(encodeText(QString::fromUtf8("a\xf0\x9f\x98\x80z")), "a?z");
}

TEST_F(TextEncoding, OnlyOfferedEncodingsAreTaken) {
    ASSERT_TRUE(setTextEncoding("IBM850"));
    for (const char* name : {"UTF-16", "SHIFT_JIS", "NO-SUCH-CODEPAGE", "", "ibm850"}) {
        EXPECT_FALSE(setTextEncoding(name)) << name;
        EXPECT_EQ(textEncoding(), "IBM850") << name;
    }
    EXPECT_EQ(offeredTextEncodings().front(), DEFAULT_TEXT_ENCODING);
}

}  // namespace
}  // namespace qv
