// The saved "Modes" entry of the editor's profile (application "KVR-QVEDIT"): four
// bytes, Line Numbers, Columns On, Line Lengths (each 0 or 1) and the mode (0, 1 or 2).
// Save Modes writes it; start-up reads it, keeping the defaults when it is absent or
// damaged.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "editor/ui/display_settings.h"

namespace qv {

inline constexpr const char* EDITOR_PROFILE_APPLICATION = "KVR-QVEDIT";
inline constexpr const char* MODES_KEY = "Modes";
inline constexpr size_t MODES_RECORD_SIZE = 4;

std::array<uint8_t, MODES_RECORD_SIZE> encodeModes(const DisplaySettings& settings);
// Takes the switches and the mode from a record; false (settings unchanged) when the
// record is not exactly four bytes or holds a value out of range.
bool applyModes(DisplaySettings& settings, const uint8_t* record, size_t size);

// Reads the entry into the settings; an absent or damaged entry leaves them as they are.
void loadSavedModes(DisplaySettings& settings);
// Writes the entry.
void saveModes(const DisplaySettings& settings);

}  // namespace qv
