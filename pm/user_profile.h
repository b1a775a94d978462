// The user profile: the INI file $XDG_CONFIG_HOME/quorvane/profile.ini, in which every
// program keeps its entries under an application name ("Quorvane", "KVR-QVEDIT") as
// byte arrays, and the window place records kept there.
#pragma once
#include <QByteArray>

class QWidget;

namespace qv {

// An entry's bytes; empty when it is absent.
QByteArray readProfileEntry(const char* application, const char* key);
void writeProfileEntry(const char* application, const char* key, const QByteArray& value);

// Stores the window's place (its geometry, y counted from the screen's bottom).
void saveWindowPlace(const char* application, const char* key, const QWidget& window);
// Gives the window its stored place; false (and the window unchanged) when none is stored.
bool restoreWindowPlace(const char* application, const char* key, QWidget& window);

}  // namespace qv
