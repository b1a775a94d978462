// What every receive thread of a connection shares, whatever carries its messages:
// the loop that reads messages and routes them (DispatchMessage) until qvconn closes
// the connection or the transport breaks, and the hand-over of the end to the REXX
// program's thread (MSG_LOST or MSG_CLOSE queued, the reply slot ended).
#pragma once
#include <functional>

#include "platform/message_channel.h"
#include "rexx/connection.h"

namespace qv::rexx {

// One transport's receiving side, as the loop uses it.
struct ReceiveSide {
    // Reads the next whole message (Message), or says that the transport ended (Ended)
    // or ended inside a payload (PayloadCut, with the header in the message).
    std::function<ReceiveStatus(Message&)> next;
    // The transport broke: stops all traffic on it.
    std::function<void()> stop;
};

// Reads and routes messages until the transport ends or qvconn sends MSG_CLOSE. A
// payload cut off by the end of the transport turns its message into MSG_CLOSE. When
// the transport breaks, its traffic is stopped, `handle` becomes -1, the editing files
// are closed and MSG_LOST is queued. Returns true when it ended with MSG_CLOSE.
bool receiveUntilClosed(ClientConnection& connection, const ReceiveSide& side);

// The receive thread's last act: nothing will be queued or answered any more.
void receiverEnded(ClientConnection& connection);

}  // namespace qv::rexx
