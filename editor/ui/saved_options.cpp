// The option entries of the profile; see saved_options.h.
#include "editor/ui/saved_options.h"

#include <QByteArray>

#include "editor/ui/editor_options.h"
#include "editor/ui/saved_modes.h"
#include "pm/user_profile.h"

namespace qv {

namespace {

// Unlike the Modes helper, this passes the settings through, so applyFont and the others can be
// named directly. Their results are ignored, so a bad entry leaves the defaults.
template <typename Apply>
void applyEntry(DisplaySettings& settings, const char* key, Apply apply) {
    const QByteArray stored = readProfileEntry(EDITOR_PROFILE_APPLICATION, key);
    apply(settings, reinterpret_cast<const uint8_t*>(stored.constData()), size_t(stored.size()));
}

template <size_t N>
void writeEntry(const char* key, const std::array<uint8_t, N>& record) {
    writeProfileEntry(EDITOR_PROFILE_APPLICATION, key,
                      QByteArray(reinterpret_cast<const char*>(record.data()), qsizetype(record.size())));
}

}  // namespace

void loadSavedOptions(DisplaySettings& settings) {
    // Each entry is read and checked on its own. A damaged Font entry does not stop Dimensions or
    // Colors from loading.
    applyEntry(settings, FONT_KEY, applyFont);
    applyEntry(settings, DIMENSIONS_KEY, applyDimensions);
    applyEntry(settings, COLORS_KEY, applyColors);
}

void saveOptions(const DisplaySettings& settings, int averageWidth) {
    // averageWidth is stored only in the font record and is not taken from the settings.
    writeEntry(FONT_KEY, encodeFont(settings.font, averageWidth));
    writeEntry(DIMENSIONS_KEY, encodeDimensions(settings));
    writeEntry(COLORS_KEY, encodeColors(settings));
}

}  // namespace qv
