// The saved "Modes" and "CodePage" entries of the editor's profile (application
// "KVR-QVEDIT"). Modes: four bytes, Line Numbers, Columns On, Line Lengths (each 0 or 1)
// and the mode (0, 1 or 2). CodePage: the EBCDIC code page's number, 16 bits
// little-endian (0 the standard table). Save Modes writes both; start-up reads them,
// keeping the defaults for an entry that is absent or damaged.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "editor/ui/display_settings.h"

namespace qv {

inline constexpr const char* EDITOR_PROFILE_APPLICATION = "KVR-QVEDIT";
inline constexpr const char* MODES_KEY = "Modes";
inline constexpr size_t MODES_RECORD_SIZE = 4;
inline constexpr const char* CODE_PAGE_KEY = "CodePage";
inline constexpr size_t CODE_PAGE_RECORD_SIZE = 2;

std::array<uint8_t, MODES_RECORD_SIZE> encodeModes(const DisplaySettings& settings);
// Takes the switches and the mode from a record; false (settings unchanged) when the
// record is not exactly four bytes or holds a value out of range.
bool applyModes(DisplaySettings& settings, const uint8_t* record, size_t size);

std::array<uint8_t, CODE_PAGE_RECORD_SIZE> encodeCodePage(const DisplaySettings& settings);
// Takes the EBCDIC code page from a record; false (settings unchanged) when the record
// is not exactly two bytes or names a page that does not load.
bool applyCodePage(DisplaySettings& settings, const uint8_t* record, size_t size);

// Reads the entries into the settings; an absent or damaged entry leaves them as they are.
void loadSavedModes(DisplaySettings& settings);
// Writes the entries.
void saveModes(const DisplaySettings& settings);

}  // namespace qv
