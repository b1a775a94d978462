// What one client can make qvconn hold, whatever it sends. Beyond these bounds a
// request is refused as the protocol allows (a dialog gets "ERROR", a message box
// answers "ERROR", a list item or menu entry is not added) or the sender waits.
// The send queue's bounds are in conn/connection_sink.h.
#pragma once
#include <cstddef>

namespace qv {

// Window messages posted by the receiving thread and not yet taken by the window
// thread; at either bound the receiving thread waits (it stops reading the client).
inline constexpr size_t MAX_POSTED_MESSAGES = 1024;
inline constexpr size_t MAX_POSTED_BYTES = 8 * 1024 * 1024;

// Dialogs and message boxes running one inside the other on the window thread.
inline constexpr int MAX_NESTED_MODALS = 32;

// Items of one list box or combination box (a PM list's own bound).
inline constexpr int MAX_LIST_ITEMS = 32767;

// Entries the client may add to the main window's Dialogs menu.
inline constexpr int MAX_DIALOG_MENU_ENTRIES = 256;

}  // namespace qv
