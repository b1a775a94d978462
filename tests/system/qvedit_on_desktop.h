// Helpers for the tests of qvedit as a process on a private X display: starting it on
// some command-line words, pressing keys one after the other, waiting for the save
// window to close itself, and telling that Qt's X platform plugin is missing.
#pragma once
#include <string>
#include <vector>

#include "child_process.h"
#include "desktop_session.h"

namespace qvtest {

// Starts qvedit with the words and returns its window (matched by `titleRegex`), or an
// empty string when no window appeared.
std::string startEditor(DesktopSession& desktop, ChildProcess& editor, const std::vector<std::string>& words,
                        const std::string& titleRegex = "^QVEDIT - ");
// Presses the keys one after the other, with a short pause between them.
bool pressEach(const DesktopSession& desktop, const std::string& window, const std::vector<std::string>& keys);
// The save window closes itself a second after "Saved!"; keys go to the editor again.
bool saveWindowGone(const DesktopSession& desktop);
// True when no window came because Qt's X platform plugin is not installed.
bool xcbPluginMissing(const std::string& window, const ChildProcess& editor);

}  // namespace qvtest
