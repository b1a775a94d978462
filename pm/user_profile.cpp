// Profile entries through QSettings in INI form, and window places kept in them.
#include "pm/user_profile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include "pm/window_place.h"

namespace qv {
namespace {

// An INI file in the user scope under the organization "quorvane" and the application "profile".
QSettings openProfile() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("quorvane"), QStringLiteral("profile"));
}

// The slash makes `application` a QSettings group, i.e. an INI section holding `key`.
QString entryName(const char* application, const char* key) {
    return QString::fromLatin1(application) + QLatin1Char('/') + QString::fromLatin1(key);
}

// The bottom edge of the screen the window is on (PM counts y upwards from there).
int screenBottomOf(const QWidget& window) {
    const QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return 0;
    // For a screen at y 0 that is 1080 high this is 1080; it is 0 when no screen exists.
    return screen->geometry().y() + screen->geometry().height();
}

}  // namespace

QByteArray readProfileEntry(const char* application, const char* key) {
    return openProfile().value(entryName(application, key)).toByteArray();
}

void writeProfileEntry(const char* application, const char* key, const QByteArray& value) {
    QSettings profile = openProfile();
    profile.setValue(entryName(application, key), value);
    profile.sync();
}

void saveWindowPlace(const char* application, const char* key, const QWidget& window) {
    const QRect place = window.geometry();
    const auto record = encodeWindowPlace(
        {place.x(), screenBottomOf(window) - (place.y() + place.height()), place.width(), place.height()});
    writeProfileEntry(application, key, QByteArray(reinterpret_cast<const char*>(record.data()), qsizetype(record.size())));
}

bool restoreWindowPlace(const char* application, const char* key, QWidget& window) {
    const QByteArray stored = readProfileEntry(application, key);
    const std::optional<WindowPlace> place =
        decodeWindowPlace(std::span(reinterpret_cast<const uint8_t*>(stored.constData()), size_t(stored.size())));
    // An absent entry reads as empty bytes, which fail the 36-byte size check.
    if (!place) return false;
    // The inverse of saveWindowPlace: 1080 − 680 − 300 gives back y 100.
    window.setGeometry(place->x, screenBottomOf(window) - place->y - place->height, place->width, place->height);
    return true;
}

}  // namespace qv
