// The saved "Font", "Dimensions" and "Colors" entries of the editor's profile
// (application "KVR-QVEDIT"): Save Options writes them; start-up reads each one,
// keeping the defaults for an entry that is absent or damaged.
#pragma once
#include "editor/ui/display_settings.h"

namespace qv {

void loadSavedOptions(DisplaySettings& settings);
// `averageWidth`: the font's character width in pixels, kept in the font record.
void saveOptions(const DisplaySettings& settings, int averageWidth);

}  // namespace qv
