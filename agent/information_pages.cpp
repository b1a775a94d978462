// The information pages' pictures and texts, and when the page turns.
#include "information_pages.h"

namespace qv {

// The rotation shows these in array order: index 0 first, wrapping back to it after index 4.
const std::array<InformationPage, INFORMATION_PAGE_COUNT> INFORMATION_PAGES = {{
    {171,
     {"Quorvane is OS/390 enabled for", "REXX applications under TSO/E.", "Quorvane is functional both",
      "inside and outside the Open", "Edition environment, or with SNA."}},
    {170,
     {"Quorvane is MVS enabled for", "REXX applications under TSO/E.", "Quorvane is functional both",
      "inside and outside the Open", "Edition environment, or with SNA."}},
    {172,
     {"Quorvane is AIX enabled for", "AIX REXX/6000 applications.", "Quorvane is functional both",
      "with TCP/IP and SNA services", "provided by other AIX products."}},
    {173,
     {"Quorvane is OS/400 enabled", "for REXX/400 applications.", "Quorvane is functional both",
      "with TCP/IP and SNA services", "provided by other products."}},
    {174,
     {"Quorvane is VM enabled for", "REXX applications under CMS.", "Quorvane is functional both",
      "with TCP/IP and SNA services", "provided by other VM products."}},
}};

// The first call only starts the clock and returns the current page. Partial repaints never
// advance the page, however late they come, so the page may lag until the next full repaint. The
// test is strictly greater: a full repaint exactly 60 seconds after the last change keeps the
// page.
int PageRotation::onPaint(bool wholeArea, Clock::time_point now) {
    if (!lastChange_) {
        lastChange_ = now;
    } else if (wholeArea && now - *lastChange_ > PAGE_CHANGE_AFTER) {
        // Wraps with modulo, e.g. from page 4 the next is (4 + 1) % 5 = 0.
        page_ = (page_ + 1) % INFORMATION_PAGE_COUNT;
        // Timing restarts at this change, so a stream of full repaints turns at most one page per
        // 60 seconds.
        lastChange_ = now;
    }
    return page_;
}

}  // namespace qv
