// The window place record and the profile entries that keep it.
#include <gtest/gtest.h>

#include <QWidget>

#include "pm/user_profile.h"
#include "pm/window_place.h"

namespace qv {
namespace {

// The record is nine 32-bit little-endian words, and the fields land in reverse order: height at
// byte 4, width at byte 8, y at byte 12 and x at byte 16, with every other word zero. For example,
// width 500 is 0x1F4, written as F4 01, and x 0x01020304 is written as 04 03 02 01.
TEST(WindowPlaceRecord, IsNineLittleEndianWordsOfWhichXYWidthAndHeightAreRead) {
    const auto record = encodeWindowPlace({0x01020304, 7, 500, 200});
    const std::array<uint8_t, 36> expected = {0, 0, 0, 0, 200, 0, 0, 0, 0xF4, 1, 0, 0, 7, 0, 0, 0, 4, 3,
                                              2, 1, 0, 0, 0, 0, 0,   0, 0, 0,    0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(record, expected);
    EXPECT_EQ(decodeWindowPlace(record), (WindowPlace{0x01020304, 7, 500, 200}));
    // One byte short of the 36-byte record must give no value, not a partial decode.
    EXPECT_FALSE(decodeWindowPlace(std::span(record).first(35)).has_value());
    // A record with zero width is refused.
    EXPECT_FALSE(decodeWindowPlace(encodeWindowPlace({1, 2, 0, 200})).has_value());
    // A record with a negative height is refused even when the width is valid.
    EXPECT_FALSE(decodeWindowPlace(encodeWindowPlace({1, 2, 300, -5})).has_value());
}

TEST(UserProfile, AWindowPlaceComesBackAndIsKeptPerApplicationAndKey) {
    QWidget window;
    window.setGeometry(40, 60, 320, 180);
    // There is no entry under this key yet, so the restore reports false.
    EXPECT_FALSE(restoreWindowPlace("Quorvane", "TEST_SizeLocation", window));
    saveWindowPlace("Quorvane", "TEST_SizeLocation", window);
    EXPECT_EQ(readProfileEntry("Quorvane", "TEST_SizeLocation").size(), 36);
    // The same key under another application name reads empty, so entries are kept per
    // application.
    EXPECT_TRUE(readProfileEntry("Other", "TEST_SizeLocation").isEmpty());

    QWidget next;
    // A fresh widget takes the saved geometry, which shows the round trip goes through the profile
    // and not the original window.
    ASSERT_TRUE(restoreWindowPlace("Quorvane", "TEST_SizeLocation", next));
    EXPECT_EQ(next.geometry(), QRect(40, 60, 320, 180));
}

TEST(UserProfile, EntriesAreBytesUnderTheApplicationGroup) {
    // The explicit length 3 keeps the embedded zero byte; built from the literal alone, the array
    // would stop at it.
    writeProfileEntry("KVR-QVEDIT", "Modes", QByteArray("\x01\x00\x02", 3));
    EXPECT_EQ(readProfileEntry("KVR-QVEDIT", "Modes"), QByteArray("\x01\x00\x02", 3));
    EXPECT_TRUE(readProfileEntry("KVR-QVEDIT", "Absent").isEmpty());
}

}  // namespace
}  // namespace qv
