// The message-layer baseline of the editing benchmark; see message_baseline.h.
#include "message_baseline.h"

#include <fcntl.h>
#include <functional>
#include <sys/socket.h>
#include <thread>

#include "conn/editor_records.h"
#include "platform/message_channel.h"
#include "platform/unique_fd.h"
#include "process_probe.h"
#include "rexx/client_file_records.h"
#include "shared/message_codes.h"

namespace qv::bench {
namespace {

// The same cookie goes on every message built in this file, in both transfers and in the answer.
constexpr uint32_t COOKIE = 1000000;

struct SocketPair {
    UniqueFd sending;
    UniqueFd receiving;
};

// On failure both ends come back empty; callers test only `sending` to detect this.
SocketPair unixPair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return {};
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// A client file opened as the client opens it: its kind, then its records one by one.
struct ClientRecords {
    UniqueFd file;
    uint16_t recordLength = rexx::TEXT_RECORDS;

    // If the open fails, `file` stays empty and recordLength keeps the TEXT_RECORDS default, so
    // forEach later returns false and the run is not ok.
    explicit ClientRecords(const std::string& path) : file(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (file) recordLength = rexx::classifyClientFile(file.get());
    }
    // Calls send(record) for each record; false when the file is missing or a send failed.
    bool forEach(const std::function<bool(const std::string&)>& send) {
        if (!file) return false;
        rexx::RecordReader reader(file.get(), recordLength);
        std::string record;
        while (reader.next(record))
            if (!send(record)) return false;
        return true;
    }
};

std::vector<uint8_t> bytesOf(const std::string& record) { return {record.begin(), record.end()}; }

// Receives until a message with code `last`, counting; on `last` calls onLast.
void receiveUntil(int fd, uint32_t last, BaselineRun& run, const std::function<void()>& onLast) {
    Message message;
    MessageReader reader(fd, Framing::NamedPipe);
    // The loop counts every message received, the last one included. It ends without setting
    // run.ok when the reader yields anything but a message, such as when the other end has been
    // shut down.
    while (reader.receive(message) == ReceiveStatus::Message) {
        ++run.messages;
        if (message.header.code == last) {
            run.ok = true;
            if (onLast) onLast();
            return;
        }
    }
}

}  // namespace

// The thread start and the reading of the file both fall inside the timed span. `run` is written
// only by the receiver until the join, and only after it by this thread.
BaselineRun loadBaseline(const std::string& path) {
    BaselineRun run;
    SocketPair pair = unixPair();
    if (!pair.sending) return run;
    const int64_t start = monotonicNs();
    std::thread receiver([&] { receiveUntil(pair.receiving.get(), MSG_EDIT_END, run, {}); });
    MessageSender sender(pair.sending.get());
    ClientRecords records(path);
    const uint16_t recordLength = records.recordLength;
    // The start message carries the record length found by classifying the file, and so does every
    // later message of the transfer.
    bool sent = sender.send(makeTextMessage(MSG_EDIT_START, "Edit - " + path, recordLength, COOKIE));
    sent = sent && records.forEach([&](const std::string& record) {
        return sender.send(makeBytesMessage(MSG_EDIT_DATA, bytesOf(record), recordLength, COOKIE));
    });
    sent = sent && sender.send(makeEmptyMessage(MSG_EDIT_END, recordLength, COOKIE));
    // After a failed send the receiver would wait for MSG_EDIT_END forever; shutting the sending
    // end ends its reads so the join below returns.
    if (!sent) ::shutdown(pair.sending.get(), SHUT_RDWR);
    receiver.join();
    run.seconds = double(monotonicNs() - start) / 1e9;
    // ok needs both that the receiver saw MSG_EDIT_END and that every send succeeded.
    run.ok = run.ok && sent;
    return run;
}

BaselineRun saveBaseline(const std::string& path) {
    BaselineRun run;
    SocketPair pair = unixPair();
    if (!pair.sending) return run;
    // Every data message uses the default format, whatever kind of records the file holds.
    const EditorRecordFormat format{};
    const int64_t start = monotonicNs();
    std::thread receiver([&] {
        // The answer goes out on the same end the receiver reads from, so the pair carries traffic
        // both ways.
        MessageSender answer(pair.receiving.get());
        receiveUntil(pair.receiving.get(), MSG_SAVE_END, run,
                     [&] { answer.send(makeEmptyMessage(MSG_SAVE_OK, 0, COOKIE)); });
    });
    MessageSender sender(pair.sending.get());
    ClientRecords records(path);
    bool sent = sender.send(saveBoundaryMessage(MSG_SAVE_BEGIN, COOKIE));
    sent = sent && records.forEach(
                       [&](const std::string& record) { return sender.send(saveDataMessage(format, COOKIE, bytesOf(record))); });
    sent = sent && sender.send(saveBoundaryMessage(MSG_SAVE_END, COOKIE));
    Message answered;
    // ok needs every send to succeed, one message to be read back on the sending end, and its code
    // to be MSG_SAVE_OK.
    const bool answeredOk = sent && MessageReader(pair.sending.get(), Framing::NamedPipe).receive(answered) == ReceiveStatus::Message &&
                            answered.header.code == MSG_SAVE_OK;
    // Without the answer the receiver may still be waiting for MSG_SAVE_END; the shutdown ends its
    // reads so the join returns.
    if (!answeredOk) ::shutdown(pair.sending.get(), SHUT_RDWR);
    receiver.join();
    run.seconds = double(monotonicNs() - start) / 1e9;
    run.ok = run.ok && answeredOk;
    return run;
}

}  // namespace qv::bench
