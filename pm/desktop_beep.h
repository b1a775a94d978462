// Lets tone() beep on the desktop: the beep is asked for on the window thread, whichever
// thread sounds the tone.
#pragma once

namespace qv {

// Needs the QApplication; call removeDesktopBeep() before it goes.
void installDesktopBeep();
void removeDesktopBeep();

}  // namespace qv
