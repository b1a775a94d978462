// Where the status rows and session marks go, the turning of the information pages,
// and the saved frame place record.
#include <gtest/gtest.h>

#include "agent/information_pages.h"
#include "agent/status_layout.h"

namespace qv {
namespace {

TEST(StatusLayout, ThreePipeSessionsAndOneTcpipSessionGiveTwoRowsFromTheBottom) {
    // The arguments are the running flags, session counts per service and window height. Rows
    // stack upward from the bottom, and the picture of the first row is at y 400 - 2 - 64 = 334.
    const std::vector<StatusRow> rows = layoutStatusRows({true, true, false}, {3, 1, 0}, 400);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].service, Service::NamedPipe);
    EXPECT_EQ(rows[0].picture, (PixelRect{2, 334, 64, 64}));  // x 2..66, y 2..66 from the bottom
    ASSERT_EQ(rows[0].marks.size(), 3u);
    // Marks start at x 68, just right of the 64-pixel picture. Each mark is 18 further on (16 wide
    // plus 2), and its y of 382 puts its far edge at 398, the same as the picture's.
    EXPECT_EQ(rows[0].marks[0], (PixelRect{68, 382, 16, 16}));
    EXPECT_EQ(rows[0].marks[1], (PixelRect{86, 382, 16, 16}));
    EXPECT_EQ(rows[0].marks[2], (PixelRect{104, 382, 16, 16}));
    EXPECT_EQ(rows[1].service, Service::TcpIp);
    // Each further running service sits 66 pixels (64 plus 2) below the one before it.
    EXPECT_EQ(rows[1].picture, (PixelRect{2, 334 - 66, 64, 64}));
    ASSERT_EQ(rows[1].marks.size(), 1u);
    EXPECT_EQ(rows[1].marks[0], (PixelRect{68, 382 - 66, 16, 16}));
}

TEST(StatusLayout, OnlyRunningServicesHaveRowsAndAStoppedOneLeavesNoGap) {
    // Session counts alone make no row when nothing runs.
    EXPECT_TRUE(layoutStatusRows({}, {5, 5, 5}, 400).empty());
    const std::vector<StatusRow> rows = layoutStatusRows({false, true, false}, {0, 0, 0}, 300);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].service, Service::TcpIp);
    // A lone running service takes the first slot, whichever service it is.
    EXPECT_EQ(rows[0].picture.y, 300 - 2 - 64);
    EXPECT_TRUE(rows[0].marks.empty());
    EXPECT_EQ(servicePictureId(Service::NamedPipe), 175u);
    EXPECT_EQ(servicePictureId(Service::TcpIp), 176u);
    EXPECT_EQ(servicePictureId(Service::Appc), 177u);
}

TEST(InformationPages, PicturesAndTheFirstAndLastLines) {
    const uint32_t pictures[] = {171, 170, 172, 173, 174};
    for (int page = 0; page < INFORMATION_PAGE_COUNT; ++page) EXPECT_EQ(INFORMATION_PAGES[size_t(page)].pictureId, pictures[page]);
    EXPECT_STREQ(INFORMATION_PAGES[0].lines[0], "Quorvane is OS/390 enabled for");
    EXPECT_STREQ(INFORMATION_PAGES[4].lines[4], "provided by other VM products.");
}

TEST(InformationPages, TheRotationTurnsOnFullRepaintsAfterSixtySecondsAndWrapsAround) {
    PageRotation rotation;
    const auto start = PageRotation::Clock::now();
    EXPECT_EQ(rotation.onPaint(false, start), 0);
    // A turn needs both a full repaint and more than 60 seconds.
    EXPECT_EQ(rotation.onPaint(true, start + std::chrono::seconds(60)), 0);  // not more than 60 s
    EXPECT_EQ(rotation.onPaint(false, start + std::chrono::seconds(90)), 0);  // partial
    // The 61-second steps count from the last turn, not from the partial paint at 90 s. The five
    // pages wrap from 4 back to 0.
    auto at = start + std::chrono::seconds(61);
    for (int expected : {1, 2, 3, 4, 0, 1}) {
        EXPECT_EQ(rotation.onPaint(true, at), expected);
        at += std::chrono::seconds(61);
    }
}

}  // namespace
}  // namespace qv
