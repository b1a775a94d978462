// The busy state of a program: while busy, the wait pointer shows over all of the
// program's windows and mouse button 1 presses, releases and double clicks are
// swallowed (an application event filter). GUI thread only.
#pragma once

namespace qv {

void setBusy(bool busy);  // setting the state it already has changes nothing
bool isBusy();

}  // namespace qv
