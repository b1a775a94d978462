// Reading and writing qvconn's option entries in the user profile.
#include "conn/ui/main_window_profile.h"

#include <QByteArray>

#include "pm/text_encoding.h"
#include "pm/user_profile.h"

namespace qv {

// Any nonzero byte reads as on, so a stored 2 counts as set. An entry of two bytes is treated as
// if it were absent.
std::optional<bool> readOptionFlag(const char* key) {
    const QByteArray value = readProfileEntry(QVCONN_PROFILE_APPLICATION, key);
    if (value.size() != 1) return std::nullopt;
    return value[0] != 0;
}

void writeOptionFlag(const char* key, bool on) {
    // Exactly one byte, 1 or 0, the only form readOptionFlag accepts.
    writeProfileEntry(QVCONN_PROFILE_APPLICATION, key, QByteArray(1, on ? '\1' : '\0'));
}

void loadDialogOptions(DialogOptions& options) {
    // Each option falls back on its own default. A saved Constrain with no Center entry gives
    // center = DEFAULT_CENTER, which is true.
    options.constrain = readOptionFlag(KEY_FLAG_CONSTRAIN).value_or(DEFAULT_CONSTRAIN);
    options.center = readOptionFlag(KEY_FLAG_CENTER).value_or(DEFAULT_CENTER);
}

std::string readTextEncoding() {
    const std::string name = readProfileEntry(QVCONN_PROFILE_APPLICATION, KEY_TEXT_ENCODING).toStdString();
    // Only a name that is offered counts. Any other saved name reads as empty, just like an absent
    // entry.
    for (const std::string& offered : offeredTextEncodings()) {
        if (name == offered) return name;
    }
    return {};
}

void writeTextEncoding(const std::string& name) {
    writeProfileEntry(QVCONN_PROFILE_APPLICATION, KEY_TEXT_ENCODING, QByteArray::fromStdString(name));
}

void loadTextEncoding() {
    const std::string saved = readTextEncoding();
    // The default is used both when nothing is saved and when setTextEncoding refuses the saved
    // name.
    if (saved.empty() || !setTextEncoding(saved)) setTextEncoding(DEFAULT_TEXT_ENCODING);
}

}  // namespace qv
