// qvconn's entries in the user profile (application "Quorvane"): the Constrain and
// Center options, one byte each, and the main window's place, a 36-byte record of nine
// little-endian 32-bit words (flags, height, width, y, x, the window behind, the
// window itself, two reserved), y counted from the screen's bottom edge up to the
// window's bottom edge. Only x, y, width and height are read back.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "conn/dialog_options.h"

namespace qv {

inline constexpr char QVCONN_PROFILE_APPLICATION[] = "Quorvane";
inline constexpr char KEY_FLAG_CONSTRAIN[] = "QVCONN_FlagConstrain";
inline constexpr char KEY_FLAG_CENTER[] = "QVCONN_FlagCenter";
inline constexpr char KEY_SIZE_LOCATION[] = "QVCONN_SizeLocation";

inline constexpr bool DEFAULT_CONSTRAIN = false;
inline constexpr bool DEFAULT_CENTER = true;
inline constexpr int DEFAULT_WINDOW_WIDTH = 500;
inline constexpr int DEFAULT_WINDOW_HEIGHT = 200;

inline constexpr size_t WINDOW_PLACE_SIZE = 36;

struct WindowPlace {
    int32_t x = 0;
    int32_t y = 0;  // from the screen's bottom edge up to the window's bottom edge
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const WindowPlace&) const = default;
};

std::array<uint8_t, WINDOW_PLACE_SIZE> encodeWindowPlace(const WindowPlace& place);
// Empty unless the record has exactly 36 bytes and a positive width and height.
std::optional<WindowPlace> decodeWindowPlace(std::span<const uint8_t> record);

// An option byte: empty when the entry is absent or is not one byte long.
std::optional<bool> readOptionFlag(const char* key);
void writeOptionFlag(const char* key, bool on);

// The live options as a program start sets them: the profile's values, or the defaults.
void loadDialogOptions(DialogOptions& options);

std::optional<WindowPlace> readWindowPlace();
void writeWindowPlace(const WindowPlace& place);

}  // namespace qv
