// qvconn's entries in the user profile (application "Quorvane"): the Constrain and
// Center options, one byte each, the text encoding of the client's texts (its name,
// pm/text_encoding.h), and the main window's place (pm/user_profile.h).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "conn/dialog_options.h"

namespace qv {

inline constexpr char QVCONN_PROFILE_APPLICATION[] = "Quorvane";
inline constexpr char KEY_FLAG_CONSTRAIN[] = "QVCONN_FlagConstrain";
inline constexpr char KEY_FLAG_CENTER[] = "QVCONN_FlagCenter";
inline constexpr char KEY_SIZE_LOCATION[] = "QVCONN_SizeLocation";
inline constexpr char KEY_TEXT_ENCODING[] = "QVCONN_TextEncoding";

inline constexpr bool DEFAULT_CONSTRAIN = false;
inline constexpr bool DEFAULT_CENTER = true;
inline constexpr int DEFAULT_WINDOW_WIDTH = 500;
inline constexpr int DEFAULT_WINDOW_HEIGHT = 200;

// An option byte: empty when the entry is absent or is not one byte long.
std::optional<bool> readOptionFlag(const char* key);
void writeOptionFlag(const char* key, bool on);

// The live options as a program start sets them: the profile's values, or the defaults.
void loadDialogOptions(DialogOptions& options);

// The saved text encoding; empty when none (or no offered one) is saved.
std::string readTextEncoding();
void writeTextEncoding(const std::string& name);
// Makes the saved text encoding the live one, or UTF-8 when none is saved.
void loadTextEncoding();

}  // namespace qv
