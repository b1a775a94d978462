// The widget properties in which the window layer keeps a control's kind, window id
// and marker number (internal to pm/).
#pragma once

namespace qv {

inline constexpr const char* PROPERTY_KIND = "qvKind";
inline constexpr const char* PROPERTY_WINDOW_ID = "qvWindowId";
inline constexpr const char* PROPERTY_MARKER = "qvMarker";

}  // namespace qv
