// The rows of service pictures and session marks.
#include "status_layout.h"

namespace qv {

namespace {

// Pixel offsets, from the window's left edge and its bottom edge.
constexpr int SQUARE_LEFT = 2;
constexpr int SQUARE_BOTTOM = 2;  // above the window's bottom edge
constexpr int MARK_GAP = 2;

}  // namespace

uint32_t servicePictureId(Service service) {
    switch (service) {
    case Service::NamedPipe: return 175;
    case Service::TcpIp: return 176;
    case Service::Appc: return 177;
    }
    // Any value outside the three enumerators gets 0.
    return 0;
}

// Example: clientHeight 300, named pipe and APPC running, APPC with 2 sessions. The pipe row's
// bottom is 298, so its picture is at y 234. APPC comes next at bottom 232, with its picture {2,
// 168, 64, 64} and marks {68, 216, 16, 16} and {86, 216, 16, 16}.
std::vector<StatusRow> layoutStatusRows(RunningServices running, const std::array<uint16_t, 3>& sessions, int clientHeight) {
    const std::array<std::pair<Service, bool>, 3> services = {
        {{Service::NamedPipe, running.npipe}, {Service::TcpIp, running.tcpip}, {Service::Appc, running.appc}}};
    std::vector<StatusRow> rows;
    for (const auto& [service, runs] : services) {
        if (!runs) continue;
        // rows.size() counts only the rows already placed, so a stopped service leaves no gap.
        const int bottom = clientHeight - SQUARE_BOTTOM - STATUS_ROW_STEP * int(rows.size());
        StatusRow row{service, {SQUARE_LEFT, bottom - SERVICE_PICTURE_SIDE, SERVICE_PICTURE_SIDE, SERVICE_PICTURE_SIDE}, {}};
        int x = SQUARE_LEFT + SERVICE_PICTURE_SIDE + MARK_GAP;
        for (int mark = 0; mark < sessions[size_t(service)]; ++mark) {
            // Marks continue rightward with no limit at the window's width.
            row.marks.push_back({x, bottom - SESSION_MARK_SIDE, SESSION_MARK_SIDE, SESSION_MARK_SIDE});
            x += SESSION_MARK_SIDE + MARK_GAP;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace qv
