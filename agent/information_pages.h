// The five information pages the main window shows in turn (a picture of the picture
// library and five lines of text each), and the rule that turns them: the page
// advances only on a repaint of the whole window that comes more than 60 seconds after
// the last change; there is no timer.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace qv {

inline constexpr int INFORMATION_PAGE_COUNT = 5;
inline constexpr int INFORMATION_LINE_COUNT = 5;
inline constexpr std::chrono::seconds PAGE_CHANGE_AFTER{60};

struct InformationPage {
    uint32_t pictureId;
    std::array<const char*, INFORMATION_LINE_COUNT> lines;  // top to bottom
};

extern const std::array<InformationPage, INFORMATION_PAGE_COUNT> INFORMATION_PAGES;

class PageRotation {
public:
    using Clock = std::chrono::steady_clock;

    // Called at every paint: the first one starts the clock; a later full repaint more
    // than 60 seconds after the last change advances the page. Returns the page to draw.
    int onPaint(bool wholeArea, Clock::time_point now);
    int page() const { return page_; }

private:
    int page_ = 0;
    std::optional<Clock::time_point> lastChange_;
};

}  // namespace qv
