// Connection records and the registry of live ones; see connection.h.
#include "rexx/connection.h"

#include <cstring>
#include <sys/socket.h>
#include <unordered_set>

#include "rexx/appc_receiver.h"
#include "shared/byte_order.h"

namespace qv::rexx {
namespace {

// Ends the record's receive thread, clears its signature and frees it.
void finish(ClientConnection* connection) {
    // The receive thread is joined first, so no thread still reads the block or the record when it
    // is zeroed and deleted.
    endReceiver(*connection);
    {
        std::lock_guard hold(connection->stateLock);
        // Zeroes only the bytes in front of the kind field, which hold the signature; the other
        // block bytes stay as they were until delete.
        std::memset(connection->block.data(), 0, block_offset::kind);
    }
    delete connection;
}

// The live records. When the library is unloaded (or the process ends) every record
// still live is finished, so no receive thread outlives the code it runs.
class Registry {
public:
    ~Registry() {
        std::unordered_set<ClientConnection*> left;
        {
            std::lock_guard hold(lock_);
            // The whole set is taken under the lock and the records are finished after the lock is
            // released, so receive threads are never joined while the registry lock is held.
            left.swap(live_);
        }
        for (ClientConnection* connection : left) finish(connection);
    }

    void add(ClientConnection* connection) {
        std::lock_guard hold(lock_);
        live_.insert(connection);
    }
    // True when the record was live and is now forgotten.
    bool remove(ClientConnection* connection) {
        std::lock_guard hold(lock_);
        return live_.erase(connection) == 1;
    }
    ClientConnection* find(uintptr_t address) {
        std::lock_guard hold(lock_);
        for (ClientConnection* connection : live_) {
            // Each live pointer is compared as an integer with the address, so an address that
            // names no live record is never turned into a pointer and followed; the cost grows
            // with the number of live records.
            if (reinterpret_cast<uintptr_t>(connection) == address) return connection;
        }
        return nullptr;
    }

private:
    std::mutex lock_;
    std::unordered_set<ClientConnection*> live_;
};

Registry& registry() {
    // Built on first use; as a function-local static it is destroyed at exit, and that runs the
    // destructor above for every record still live.
    static Registry live;
    return live;
}

}  // namespace

std::unique_ptr<ClientConnection> newConnection() { return std::make_unique<ClientConnection>(); }

std::string registerConnection(std::unique_ptr<ClientConnection> connection) {
    // Taken before release(), because after it the unique_ptr no longer names the record.
    std::string text = handleText(*connection);
    registry().add(connection.release());
    return text;
}

ClientConnection* findRegisteredConnection(uintptr_t address) { return registry().find(address); }

void endReceiver(ClientConnection& connection) {
    // Nothing to do when no thread was started or it was already joined, so a second call is
    // harmless.
    if (!connection.receiver.joinable()) return;
    // Every wake-up comes before the join: letGo for a thread waiting on it, shutdown for one
    // blocked on the socket, and the APPC interrupt for one blocked in its session; without them
    // the join could wait forever.
    connection.letGo.post();
    {
        std::lock_guard hold(connection.stateLock);
        // Shut down rather than closed, so the descriptor number stays taken until the record is
        // released.
        if (connection.transport) ::shutdown(connection.transport.get(), SHUT_RDWR);
    }
    if (connection.appc) interruptAppcReceiver(*connection.appc);
    connection.receiver.join();
}

void forgetSession(ClientConnection& connection) {
    // The thread is joined before the fields it uses are reset below.
    endReceiver(connection);
    {
        std::lock_guard hold(connection.stateLock);
        putU32Le(connection.block.data() + block_offset::handle, uint32_t(NO_TRANSPORT));
        connection.sender.reset();
        connection.transport.reset();
        connection.appc.reset();
    }
    // clear also sets the queue back to not started, so a WinEvent before the next open answers at
    // once instead of waiting.
    connection.events.clear();
    connection.reply.clear();
}

void releaseConnection(ClientConnection* connection) {
    // Only a record this call removed is finished, so releasing the same pointer twice, or one
    // never registered, frees nothing.
    if (registry().remove(connection)) finish(connection);
}

std::string handleText(const ClientConnection& connection) {
    // The address in decimal: a record at 0x7f00 gives "32512".
    return std::to_string(reinterpret_cast<uintptr_t>(&connection));
}

uint16_t connectionKind(const ClientConnection& connection) {
    std::lock_guard hold(connection.stateLock);
    return getU16Le(connection.block.data() + block_offset::kind);
}

int32_t transportHandle(const ClientConnection& connection) {
    std::lock_guard hold(connection.stateLock);
    // Read back as signed, so NO_TRANSPORT stored as 0xFFFFFFFF comes back as -1.
    return int32_t(getU32Le(connection.block.data() + block_offset::handle));
}

void setTransportHandle(ClientConnection& connection, int32_t handle) {
    std::lock_guard hold(connection.stateLock);
    putU32Le(connection.block.data() + block_offset::handle, uint32_t(handle));
}

uint16_t resourceCounter(const ClientConnection& connection) {
    std::lock_guard hold(connection.stateLock);
    return getU16Le(connection.block.data() + block_offset::resourceCounter);
}

void setResourceCounter(ClientConnection& connection, uint16_t counter) {
    std::lock_guard hold(connection.stateLock);
    putU16Le(connection.block.data() + block_offset::resourceCounter, counter);
}

std::string blockName(const ClientConnection& connection) {
    std::lock_guard hold(connection.stateLock);
    return decodeBlock(connection.block.data()).nameText();
}

}  // namespace qv::rexx
