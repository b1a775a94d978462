// Reading and writing qvconn's profile entries with QSettings (INI form under
// $XDG_CONFIG_HOME, the file every program of the system keeps its entries in).
#include "conn/ui/main_window_profile.h"

#include <QByteArray>
#include <QSettings>
#include <QString>

#include "shared/byte_order.h"

namespace qv {
namespace {

// Word positions in the record.
constexpr size_t HEIGHT_AT = 4;
constexpr size_t WIDTH_AT = 8;
constexpr size_t Y_AT = 12;
constexpr size_t X_AT = 16;

QString profileKey(const char* key) {
    return QString::fromLatin1(QVCONN_PROFILE_APPLICATION) + QLatin1Char('/') + QString::fromLatin1(key);
}

QSettings openProfile() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("quorvane"), QStringLiteral("profile"));
}

QByteArray readEntry(const char* key) { return openProfile().value(profileKey(key)).toByteArray(); }

void writeEntry(const char* key, const QByteArray& value) {
    QSettings profile = openProfile();
    profile.setValue(profileKey(key), value);
    profile.sync();
}

}  // namespace

std::array<uint8_t, WINDOW_PLACE_SIZE> encodeWindowPlace(const WindowPlace& place) {
    std::array<uint8_t, WINDOW_PLACE_SIZE> record{};
    putU32Le(&record[HEIGHT_AT], uint32_t(place.height));
    putU32Le(&record[WIDTH_AT], uint32_t(place.width));
    putU32Le(&record[Y_AT], uint32_t(place.y));
    putU32Le(&record[X_AT], uint32_t(place.x));
    return record;
}

std::optional<WindowPlace> decodeWindowPlace(std::span<const uint8_t> record) {
    if (record.size() != WINDOW_PLACE_SIZE) return std::nullopt;
    WindowPlace place;
    place.height = int32_t(getU32Le(&record[HEIGHT_AT]));
    place.width = int32_t(getU32Le(&record[WIDTH_AT]));
    place.y = int32_t(getU32Le(&record[Y_AT]));
    place.x = int32_t(getU32Le(&record[X_AT]));
    if (place.width <= 0 || place.height <= 0) return std::nullopt;
    return place;
}

std::optional<bool> readOptionFlag(const char* key) {
    const QByteArray value = readEntry(key);
    if (value.size() != 1) return std::nullopt;
    return value[0] != 0;
}

void writeOptionFlag(const char* key, bool on) { writeEntry(key, QByteArray(1, on ? '\1' : '\0')); }

void loadDialogOptions(DialogOptions& options) {
    options.constrain = readOptionFlag(KEY_FLAG_CONSTRAIN).value_or(DEFAULT_CONSTRAIN);
    options.center = readOptionFlag(KEY_FLAG_CENTER).value_or(DEFAULT_CENTER);
}

std::optional<WindowPlace> readWindowPlace() {
    const QByteArray value = readEntry(KEY_SIZE_LOCATION);
    return decodeWindowPlace(std::span(reinterpret_cast<const uint8_t*>(value.constData()), size_t(value.size())));
}

void writeWindowPlace(const WindowPlace& place) {
    const auto record = encodeWindowPlace(place);
    writeEntry(KEY_SIZE_LOCATION, QByteArray(reinterpret_cast<const char*>(record.data()), qsizetype(record.size())));
}

}  // namespace qv
