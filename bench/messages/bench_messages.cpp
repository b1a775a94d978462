// Messages per second through the message layer (MessageSender + MessageReader) over a
// Unix socket pair and over loopback TCP, without payload and with 4 KiB payloads.
// Two baselines in the same run move the same bytes with plain write() and read():
//   plain        one write of header and payload, reads until all bytes are back;
//   plainFramed  the wire pattern of the protocol (a 16-byte write, then the payload;
//                a 16-byte read, then the payload), so it shows what the layer itself costs.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "platform/message_channel.h"
#include "platform/unique_fd.h"
#include "shared/message_codes.h"

namespace {

struct Connection {
    qv::UniqueFd writer;
    qv::UniqueFd reader;
    qv::Framing framing = qv::Framing::NamedPipe;
};

Connection unixPair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return {};
    return {qv::UniqueFd(fds[0]), qv::UniqueFd(fds[1]), qv::Framing::NamedPipe};
}

Connection tcpPair() {
    qv::UniqueFd listener(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener.get(), 1) != 0 ||
        getsockname(listener.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        return {};
    }
    qv::UniqueFd client(socket(AF_INET, SOCK_STREAM, 0));
    if (connect(client.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return {};
    qv::UniqueFd server(accept(listener.get(), nullptr, nullptr));
    const int one = 1;
    setsockopt(client.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return {std::move(client), std::move(server), qv::Framing::TcpIp};
}

// Opens the transport named by the benchmark's first argument (0 = Unix socket pair,
// 1 = loopback TCP) and labels the run with it; skips the run when that fails.
Connection openFor(benchmark::State& state) {
    const bool tcp = state.range(0) == 1;
    Connection c = tcp ? tcpPair() : unixPair();
    if (!c.writer) state.SkipWithError("cannot open the connection");
    state.SetLabel(tcp ? "tcp" : "unix");
    return c;
}

void layer(benchmark::State& state) {
    const size_t payload = size_t(state.range(1));
    Connection c = openFor(state);
    if (!c.writer) return;
    qv::MessageSender sender(c.writer.get());
    qv::MessageReader reader(c.reader.get(), c.framing);
    const qv::Message out = qv::makeBytesMessage(qv::MSG_EDIT_DATA, std::vector<uint8_t>(payload, 'x'));
    qv::Message in;
    for (auto _ : state) {
        sender.send(out);
        if (reader.receive(in) != qv::ReceiveStatus::Message) {
            state.SkipWithError("receive ended");
            return;
        }
        benchmark::DoNotOptimize(in.payload.data());
    }
    state.SetItemsProcessed(state.iterations());
}

bool readAll(int fd, uint8_t* at, size_t n) {
    while (n > 0) {
        const ssize_t r = read(fd, at, n);
        if (r <= 0) return false;
        at += r;
        n -= size_t(r);
    }
    return true;
}

void plain(benchmark::State& state) {
    const size_t payload = size_t(state.range(1));
    Connection c = openFor(state);
    if (!c.writer) return;
    std::vector<uint8_t> bytes(16 + payload, 'x');
    std::vector<uint8_t> back(bytes.size());
    for (auto _ : state) {
        if (write(c.writer.get(), bytes.data(), bytes.size()) != ssize_t(bytes.size()) ||
            !readAll(c.reader.get(), back.data(), back.size())) {
            state.SkipWithError("plain transfer failed");
            return;
        }
        benchmark::DoNotOptimize(back.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void plainFramed(benchmark::State& state) {
    const size_t payload = size_t(state.range(1));
    Connection c = openFor(state);
    if (!c.writer) return;
    std::vector<uint8_t> header(16, 'h');
    std::vector<uint8_t> body(payload, 'x');
    std::vector<uint8_t> back(16 + payload);
    for (auto _ : state) {
        bool ok = write(c.writer.get(), header.data(), header.size()) == 16;
        if (payload > 0) ok = ok && write(c.writer.get(), body.data(), body.size()) == ssize_t(payload);
        ok = ok && readAll(c.reader.get(), back.data(), 16);
        if (payload > 0) ok = ok && readAll(c.reader.get(), back.data() + 16, payload);
        if (!ok) {
            state.SkipWithError("plain transfer failed");
            return;
        }
        benchmark::DoNotOptimize(back.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// Arguments: transport (0 = Unix socket, 1 = loopback TCP), payload bytes.
BENCHMARK(plain)->ArgsProduct({{0, 1}, {0, 4096}})->ArgNames({"transport", "payload"});
BENCHMARK(plainFramed)->ArgsProduct({{0, 1}, {0, 4096}})->ArgNames({"transport", "payload"});
BENCHMARK(layer)->ArgsProduct({{0, 1}, {0, 4096}})->ArgNames({"transport", "payload"});

}  // namespace

BENCHMARK_MAIN();
