// The busy state of a program: while busy, the wait pointer shows over all of the
// program's windows, and mouse button 1 presses, releases and double clicks in its main
// window and in the dialogs built from templates are swallowed (an application event
// filter); message boxes stay usable. GUI thread only.
#pragma once

namespace qv {

void setBusy(bool busy);  // setting the state it already has changes nothing
bool isBusy();

}  // namespace qv
