// Where the main window draws the status of the running services: one row per running
// service from the bottom up (named pipe, TCP/IP, APPC), each row 66 pixels above the
// one below, with the service's picture in a 64-pixel square at x 2 and one 16-pixel
// session mark per session beside it, 2 pixels apart, level with the square's bottom.
// Rectangles are in window pixels with the origin at the top left.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "agent/menu_state.h"
#include "pm/pixel_rect.h"
#include "shared/session_counters.h"

namespace qv {

inline constexpr int STATUS_ROW_STEP = 66;
inline constexpr int SERVICE_PICTURE_SIDE = 64;
inline constexpr int SESSION_MARK_SIDE = 16;

struct StatusRow {
    Service service;
    PixelRect picture;
    std::vector<PixelRect> marks;
};

// The picture ids of the services and of a session mark.
uint32_t servicePictureId(Service service);
inline constexpr uint32_t SESSION_MARK_PICTURE_ID = 178;

// `sessions` holds the named-pipe, TCP/IP and APPC counts.
std::vector<StatusRow> layoutStatusRows(RunningServices running, const std::array<uint16_t, 3>& sessions, int clientHeight);

}  // namespace qv
