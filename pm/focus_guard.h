// Keeping the keyboard where the user is typing: a program that shows windows on behalf
// of a peer (qvconn) must not take the keyboard from another program. Once guarded, a
// top-level window of this program that is shown while none of its windows is active
// appears without being activated (the user clicks into it); on X a modal window, which
// the platform activates as it maps it, hands the keyboard back at once to the window
// that had it. raiseWindow() activates a window only while the program already has the
// active window.
#pragma once

class QWidget;

namespace qv {

// Installs the guard on the application (once; later calls do nothing).
void guardKeyboardFocus();

// Brings the window to the front; activates it only while this program is active.
void raiseWindow(QWidget* window);

}  // namespace qv
