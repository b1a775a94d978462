// The receive loop every transport's receive thread runs; see receive_loop.h.
#include "rexx/receive_loop.h"

#include "rexx/client_files.h"
#include "rexx/transport.h"
#include "shared/message_codes.h"

namespace qv::rexx {

bool receiveUntilClosed(ClientConnection& connection, const ReceiveSide& side) {
    for (;;) {
        Message message;
        const ReceiveStatus status = side.next(message);
        if (status == ReceiveStatus::PayloadCut) {
            message.header.code = MSG_CLOSE;
        } else if (status != ReceiveStatus::Message) {
            side.stop();
            setTransportHandle(connection, NO_TRANSPORT);
            closeClientFiles(connection);
            connection.events.append(makeEmptyMessage(MSG_LOST));
            return false;
        }
        if (message.header.code == MSG_CLOSE) {
            // Files are closed before WinEvent can see the end; once it can, the queue
            // has ended too, so WinClose knows this thread only waits to be let go.
            closeClientFiles(connection);
            connection.events.appendLast(std::move(message));
            return true;
        }
        DispatchMessage(connection, std::move(message));
    }
}

void receiverEnded(ClientConnection& connection) {
    connection.events.markEnded();
    connection.reply.markEnded();
}

}  // namespace qv::rexx
