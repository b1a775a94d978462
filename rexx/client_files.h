// The client's side of editing, on a connection's receive thread: opening the file that
// WinEdit asked for when qvconn echoes the request, sending its records, rewriting it
// on each save, closing it when the editor ends. Each open file is found by its cookie.
// A file is opened only for a request that WinEdit made and that is still pending, so a
// peer can never make the client open or create a file of the peer's choosing.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "shared/message.h"

namespace qv::rexx {

struct ClientConnection;
struct ClientFile;

// What WinEdit asked for: the file name as the REXX program gave it, and whether only
// viewing (browse) was asked.
struct EditRequest {
    std::string name;
    bool browse = false;
};

// The editing state of one connection.
struct ClientFiles {
    ClientFiles();
    ~ClientFiles();

    std::mutex pendingLock;               // between WinEdit and the receive thread
    std::optional<EditRequest> pending;  // the request waiting for its echo
    // Receive thread only (and the record's end, after that thread is gone).
    std::map<uint32_t, std::unique_ptr<ClientFile>> open;
    uint32_t lastCookie = 0;
};

// WinEdit, before it sends its request: the echo of this request may open the file.
void expectEditEcho(ClientConnection& connection, EditRequest request);
// WinEdit, when its wait ended without an answer: no echo may open the file any more.
void forgetEditRequest(ClientConnection& connection);

// The echo of MSG_EDIT_REQUEST or MSG_BROWSE_REQUEST: when it matches the pending
// request, OpenClientFile answers the waiting WinEdit and SendClientFile streams the
// file; any other echo is ignored.
void handleEditEcho(ClientConnection& connection, const Message& echo);

// MSG_SAVE_BEGIN, MSG_SAVE_DATA, MSG_SAVE_END and MSG_EDIT_CLOSED for the file whose
// cookie is in param32; a cookie that names no open file is ignored. The end of an
// edit session's save and the end of every session are queued for WinEvent as editing
// notices: MSG_SAVE_OK or MSG_SAVE_FAILED (as answered) and MSG_EDIT_CLOSED, each with
// the file's path as its text.
void handleSessionMessage(ClientConnection& connection, const Message& message);

// The connection ended: every file is closed, every unfinished save discarded.
void closeClientFiles(ClientConnection& connection);

}  // namespace qv::rexx
