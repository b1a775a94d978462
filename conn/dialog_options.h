// The two live dialog options of a connection (Constrain and Center): set by the main
// window, read by the builder on the receiving thread and by the dialogs when they open.
#pragma once
#include <atomic>

namespace qv {

struct DialogOptions {
    // Dialogs live in the main window's client area and have no minimize button.
    std::atomic<bool> constrain{false};
    // New dialogs are centred on the screen instead of placed at the client offset.
    std::atomic<bool> center{true};
};

}  // namespace qv
