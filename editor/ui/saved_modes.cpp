// The "Modes" and "CodePage" profile entries; see saved_modes.h.
#include "editor/ui/saved_modes.h"

#include <QByteArray>

#include "pm/user_profile.h"
#include "shared/byte_order.h"

namespace qv {

namespace {

// Hands the entry's bytes to `apply`; an absent entry is empty.
template <typename Apply>
void applyEntry(const char* key, Apply apply) {
    const QByteArray stored = readProfileEntry(EDITOR_PROFILE_APPLICATION, key);
    // The reader gets the stored byte count, not a fixed size, so applyModes and applyCodePage see
    // a truncated, overlong or empty entry and reject it themselves.
    apply(reinterpret_cast<const uint8_t*>(stored.constData()), size_t(stored.size()));
}

// Stores the record byte for byte, so the entry's length is always Size, which is exactly what the
// size checks on loading expect.
template <size_t Size>
void writeEntry(const char* key, const std::array<uint8_t, Size>& record) {
    writeProfileEntry(EDITOR_PROFILE_APPLICATION, key,
                      QByteArray(reinterpret_cast<const char*>(record.data()), qsizetype(record.size())));
}

}  // namespace

std::array<uint8_t, MODES_RECORD_SIZE> encodeModes(const DisplaySettings& settings) {
    // Each switch becomes 0 or 1 and the mode its enum value, in the byte order applyModes reads
    // them back.
    return {uint8_t(settings.lineNumbers), uint8_t(settings.columnsRuler), uint8_t(settings.lineLengths),
            uint8_t(settings.mode)};
}

bool applyModes(DisplaySettings& settings, const uint8_t* record, size_t size) {
    // Every byte is checked before anything is assigned, so a damaged record changes nothing. The
    // size test comes first, so a short record is never indexed. For example, a three-byte entry
    // or {1, 2, 0, 0} returns false.
    if (size != MODES_RECORD_SIZE || record[0] > 1 || record[1] > 1 || record[2] > 1 ||
        record[3] > uint8_t(WindowMode::InsertIndicator))
        return false;
    settings.lineNumbers = record[0] == 1;
    settings.columnsRuler = record[1] == 1;
    settings.lineLengths = record[2] == 1;
    // The cast only sees values up to InsertIndicator, which were checked above.
    settings.mode = WindowMode(record[3]);
    return true;
}

std::array<uint8_t, CODE_PAGE_RECORD_SIZE> encodeCodePage(const DisplaySettings& settings) {
    std::array<uint8_t, CODE_PAGE_RECORD_SIZE> record{};
    // Low byte first: page 273 (0x0111) is stored as 0x11, 0x01.
    putU16Le(record.data(), settings.ebcdicPage);
    return record;
}

bool applyCodePage(DisplaySettings& settings, const uint8_t* record, size_t size) {
    if (size != CODE_PAGE_RECORD_SIZE) return false;
    const uint16_t number = getU16Le(record);
    // A number with no loadable table is refused, so the page in use stays.
    if (ebcdicPage(number) == nullptr) return false;
    settings.ebcdicPage = number;
    return true;
}

void loadSavedModes(DisplaySettings& settings) {
    // The results are dropped: a rejected entry keeps the defaults, and the two entries load
    // independently of each other.
    applyEntry(MODES_KEY, [&](const uint8_t* record, size_t size) { applyModes(settings, record, size); });
    applyEntry(CODE_PAGE_KEY, [&](const uint8_t* record, size_t size) { applyCodePage(settings, record, size); });
}

void saveModes(const DisplaySettings& settings) {
    writeEntry(MODES_KEY, encodeModes(settings));
    writeEntry(CODE_PAGE_KEY, encodeCodePage(settings));
}

}  // namespace qv
