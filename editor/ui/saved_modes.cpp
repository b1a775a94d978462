// The "Modes" profile entry; see saved_modes.h.
#include "editor/ui/saved_modes.h"

#include <QByteArray>

#include "pm/user_profile.h"

namespace qv {

std::array<uint8_t, MODES_RECORD_SIZE> encodeModes(const DisplaySettings& settings) {
    return {uint8_t(settings.lineNumbers), uint8_t(settings.columnsRuler), uint8_t(settings.lineLengths),
            uint8_t(settings.mode)};
}

bool applyModes(DisplaySettings& settings, const uint8_t* record, size_t size) {
    if (size != MODES_RECORD_SIZE || record[0] > 1 || record[1] > 1 || record[2] > 1 ||
        record[3] > uint8_t(WindowMode::InsertIndicator))
        return false;
    settings.lineNumbers = record[0] == 1;
    settings.columnsRuler = record[1] == 1;
    settings.lineLengths = record[2] == 1;
    settings.mode = WindowMode(record[3]);
    return true;
}

void loadSavedModes(DisplaySettings& settings) {
    const QByteArray stored = readProfileEntry(EDITOR_PROFILE_APPLICATION, MODES_KEY);
    applyModes(settings, reinterpret_cast<const uint8_t*>(stored.constData()), size_t(stored.size()));
}

void saveModes(const DisplaySettings& settings) {
    const auto record = encodeModes(settings);
    writeProfileEntry(EDITOR_PROFILE_APPLICATION, MODES_KEY,
                      QByteArray(reinterpret_cast<const char*>(record.data()), qsizetype(record.size())));
}

}  // namespace qv
