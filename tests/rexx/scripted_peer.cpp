// A scripted stand-in for the agent and qvconn that the REXX tests run against. It
// answers hand-offs (named pipe or TCP/IP), records every message a client sends as
// hex bytes, and answers chosen messages with scripted events, message-box results,
// MSG_CLOSE, a hang-up, or the editing messages that qvconn sends.
//
//   scripted_peer --transport pipe|tcp --script FILE --record FILE --ready FILE
//                 [--handoff ready|fail|hangup|badblock|pieces|silent|closeafter|samepipe]
//                 [--port N]
//
// badblock answers READY with a block whose signature is damaged; pieces sends the
// ready header and block in four writes with pauses, so the client must assemble them;
// silent takes the request (or the TCP/IP connection) and never answers; closeafter
// sends MSG_CLOSE in the same write as the ready answer; samepipe hands every named-pipe
// request the pipe of the first connection, which serves its one client only.
//
// The ready file appears once the peer listens; for TCP/IP it holds the port (--port
// chooses it; 0, the default, takes a free one).
// Script: "on <MESSAGE NAME> [<connection>]" starts a rule; the indented lines below
// it are its actions, done the first time a message of that name arrives (on that
// connection only, when one is named; a second rule for the same name serves the next
// arrival). Connections are numbered from 1 in the order of their hand-offs.
//   event <id> <text>   MSG_EVENT for <id>; \r \n \\ \xHH escapes; the text may be empty
//   bare-event <id>     MSG_EVENT without payload
//   msgbox <word>       MSG_MSGBOX_RESULT
//   close               MSG_CLOSE
//   hangup              end the connection at once
//   cut <id> <text>     MSG_EVENT announcing 100 bytes more than <text>, then hang up
// Editing (sessions are numbered from 1 per connection in the order of their
// MSG_EDIT_START or MSG_BROWSE_START; each keeps its cookie and record length):
//   echo                       send the received edit or browse request back as qvconn does
//   forge edit|browse <name>   an echo of a request the client never made
//   save <session> <records>   MSG_SAVE_BEGIN, MSG_SAVE_DATA per record, MSG_SAVE_END;
//                              records separated by "|", with the escapes above
//   save-break <session> <records>  the same without MSG_SAVE_END, then hang up
//   closed <session>           MSG_EDIT_CLOSED
// Record lines: "c<connection> <hex of header and payload>", and "c<n> END" at the end.
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/message_channel.h"
#include "platform/named_pipe.h"
#include "platform/unique_fd.h"
#include "shared/connection_block.h"
#include "shared/message.h"
#include "shared/message_codes.h"

using namespace qv;

namespace {

const std::map<std::string, uint32_t> MESSAGE_NAMES = {
    {"MSG_OPEN", MSG_OPEN},           {"MSG_CLOSE", MSG_CLOSE},         {"MSG_CTL_CLEAR", MSG_CTL_CLEAR},
    {"MSG_CTL_SET", MSG_CTL_SET},     {"MSG_CTL_SELECT", MSG_CTL_SELECT}, {"MSG_CTL_ENABLE", MSG_CTL_ENABLE},
    {"MSG_DLG_BEGIN", MSG_DLG_BEGIN}, {"MSG_DLG_SHOW", MSG_DLG_SHOW},   {"MSG_DLG_ITEM", MSG_DLG_ITEM},
    {"MSG_MENU_ADD", MSG_MENU_ADD},   {"MSG_MENU_DROP", MSG_MENU_DROP}, {"MSG_BUSY_ON", MSG_BUSY_ON},
    {"MSG_BUSY_OFF", MSG_BUSY_OFF},   {"MSG_MSGBOX", MSG_MSGBOX},
    {"MSG_EDIT_REQUEST", MSG_EDIT_REQUEST}, {"MSG_BROWSE_REQUEST", MSG_BROWSE_REQUEST},
    {"MSG_EDIT_START", MSG_EDIT_START},     {"MSG_BROWSE_START", MSG_BROWSE_START},
    {"MSG_EDIT_DATA", MSG_EDIT_DATA},       {"MSG_EDIT_END", MSG_EDIT_END},
    {"MSG_SAVE_OK", MSG_SAVE_OK},           {"MSG_SAVE_FAILED", MSG_SAVE_FAILED},
};

struct Action {
    std::string verb;
    std::string argument;  // id or word
    std::string text;      // event text, escapes resolved
    std::string raw;       // the same as written
};

// An editing session the client started on a connection.
struct Session {
    uint32_t startCode = 0;
    uint16_t recordLength = 0;
    uint32_t cookie = 0;
};

struct Rule {
    uint32_t code = 0;
    int connection = 0;  // 0: any
    std::vector<Action> actions;
    bool used = false;
};

struct Options {
    std::string transport = "pipe";
    std::string script;
    std::string record;
    std::string ready;
    std::string handoff = "ready";
    uint16_t port = 0;
};

std::mutex rulesLock;
std::vector<Rule> rules;
std::mutex recordLock;
int recordFd = -1;

std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        if (next == 'r') out += '\r';
        else if (next == 'n') out += '\n';
        else if (next == 'x' && i + 2 < text.size()) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else out += next;
    }
    return out;
}

bool loadScript(const std::string& path) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (line.rfind("on ", 0) == 0) {
            std::istringstream words(line.substr(3));
            std::string name;
            int connection = 0;
            words >> name >> connection;
            const auto found = MESSAGE_NAMES.find(name);
            if (found == MESSAGE_NAMES.end()) return false;
            rules.push_back({found->second, connection, {}, false});
            continue;
        }
        if (rules.empty() || (line[0] != ' ' && line[0] != '\t')) return false;
        std::istringstream words(line);
        Action action;
        words >> action.verb >> action.argument;
        std::string rest;
        std::getline(words, rest);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        action.text = unescape(rest);
        action.raw = rest;
        rules.back().actions.push_back(action);
    }
    return true;
}

void record(const std::string& line) {
    std::lock_guard hold(recordLock);
    const std::string withEnd = line + "\n";
    if (::write(recordFd, withEnd.data(), withEnd.size()) < 0) std::perror("record");
}

std::string hexOf(const Message& message) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    auto add = [&hex](uint8_t byte) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    };
    for (uint8_t byte : encodeHeader(message.header)) add(byte);
    for (size_t i = 0; i < message.header.length && i < message.payload.size(); ++i) add(message.payload[i]);
    return hex;
}

std::vector<Action> actionsFor(uint32_t code, int connection) {
    std::lock_guard hold(rulesLock);
    for (Rule& rule : rules) {
        if (rule.code == code && !rule.used && (rule.connection == 0 || rule.connection == connection)) {
            rule.used = true;
            return rule.actions;
        }
    }
    return {};
}

// The records of a save action: "|"-separated, each with its escapes resolved.
std::vector<std::string> saveRecords(const std::string& raw) {
    std::vector<std::string> records;
    if (raw.empty()) return records;
    size_t start = 0;
    for (;;) {
        const size_t bar = raw.find('|', start);
        records.push_back(unescape(raw.substr(start, bar - start)));
        if (bar == std::string::npos) return records;
        start = bar + 1;
    }
}

// Sends a save of `records` for `session` as qvconn relays one from the editor; without
// its end when `complete` is false.
void sendSave(MessageSender& sender, const Session& session, const std::string& raw, bool complete) {
    sender.send(makeTextMessage(MSG_SAVE_BEGIN, "", 0, session.cookie));
    for (const std::string& bytes : saveRecords(raw)) {
        sender.send(makeBytesMessage(MSG_SAVE_DATA, std::vector<uint8_t>(bytes.begin(), bytes.end()), session.recordLength, session.cookie));
    }
    if (complete) sender.send(makeTextMessage(MSG_SAVE_END, "", 0, session.cookie));
}

// Session `number` (from 1) of the connection; a session never started has cookie 0.
Session sessionAt(const std::vector<Session>& sessions, const std::string& number) {
    const size_t index = std::stoul(number);
    return index >= 1 && index <= sessions.size() ? sessions[index - 1] : Session{};
}

// Plays qvconn on one connection until the client ends it or a rule hangs up.
void serveConnection(UniqueFd connection, Framing framing, int number) {
    const std::string tag = "c" + std::to_string(number) + " ";
    MessageSender sender(connection.get());
    MessageReader reader(connection.get(), framing);
    std::vector<Session> sessions;
    for (;;) {
        Message message;
        if (reader.receive(message) != ReceiveStatus::Message) break;
        record(tag + hexOf(message));
        const uint32_t code = message.header.code;
        if (code == MSG_EDIT_START || code == MSG_BROWSE_START) {
            sessions.push_back({code, message.header.param16, message.header.param32});
        }
        bool hangup = false;
        for (const Action& action : actionsFor(code, number)) {
            if (action.verb == "event") {
                sender.send(makeTextMessage(MSG_EVENT, action.text, uint16_t(std::stoul(action.argument))));
            } else if (action.verb == "bare-event") {
                sender.send(makeEmptyMessage(MSG_EVENT, uint16_t(std::stoul(action.argument))));
            } else if (action.verb == "msgbox") {
                sender.send(makeTextMessage(MSG_MSGBOX_RESULT, action.argument));
            } else if (action.verb == "close") {
                sender.send(makeEmptyMessage(MSG_CLOSE));
            } else if (action.verb == "hangup") {
                hangup = true;
            } else if (action.verb == "cut") {
                const Message event = makeTextMessage(MSG_EVENT, action.text, uint16_t(std::stoul(action.argument)));
                MessageHeader header = event.header;
                header.length += 100;
                const HeaderBytes bytes = encodeHeader(header);
                std::string wire(bytes.begin(), bytes.end());
                wire.append(event.payload.begin(), event.payload.end());
                if (::write(connection.get(), wire.data(), wire.size()) < 0) std::perror("peer: cut");
                hangup = true;
            } else if (action.verb == "echo") {
                const uint32_t start = code == MSG_BROWSE_REQUEST ? MSG_BROWSE_START : MSG_EDIT_START;
                sender.send(makeTextMessage(code, message.text(), 0, start));
            } else if (action.verb == "forge") {
                const bool browse = action.argument == "browse";
                sender.send(makeTextMessage(browse ? MSG_BROWSE_REQUEST : MSG_EDIT_REQUEST, action.text, 0,
                                            browse ? MSG_BROWSE_START : MSG_EDIT_START));
            } else if (action.verb == "save" || action.verb == "save-break") {
                const bool complete = action.verb == "save";
                sendSave(sender, sessionAt(sessions, action.argument), action.raw, complete);
                hangup = hangup || !complete;
            } else if (action.verb == "closed") {
                const Session session = sessionAt(sessions, action.argument);
                sender.send(makeEmptyMessage(MSG_EDIT_CLOSED, session.startCode == MSG_EDIT_START ? 1 : 0, session.cookie));
            }
        }
        if (hangup) break;
    }
    ::shutdown(connection.get(), SHUT_RDWR);
    record(tag + "END");
}

void writeReadyFile(const std::string& path, const std::string& content) {
    const std::string partial = path + ".part";
    std::ofstream(partial) << content;
    std::rename(partial.c_str(), path.c_str());
}

BlockBytes readyBlock(uint16_t kind, int32_t handle, const std::string& name) {
    ConnectionBlock block;
    block.kind = kind;
    block.handle = handle;
    block.setName(name);
    return encodeBlock(block);
}

// Sends the ready answer as the --handoff mode asks.
void sendReady(int fd, uint32_t code, BlockBytes block, const std::string& mode) {
    if (mode == "badblock") block[0] = 'X';
    const Message ready = makeBytesMessage(code, std::vector<uint8_t>(block.begin(), block.end()));
    if (mode == "closeafter") {
        // One write: qvconn's MSG_CLOSE reaches the client together with the hand-off.
        const HeaderBytes readyHeader = encodeHeader(ready.header);
        const HeaderBytes closeHeader = encodeHeader(makeEmptyMessage(MSG_CLOSE).header);
        std::string wire(readyHeader.begin(), readyHeader.end());
        wire.append(block.begin(), block.end());
        wire.append(closeHeader.begin(), closeHeader.end());
        if (::write(fd, wire.data(), wire.size()) < 0) std::perror("peer: closeafter");
        return;
    }
    if (mode != "pieces") {
        MessageSender(fd).send(ready);
        return;
    }
    const HeaderBytes header = encodeHeader(ready.header);
    const std::pair<const uint8_t*, size_t> pieces[] = {
        {header.data(), 5}, {header.data() + 5, header.size() - 5}, {block.data(), 60}, {block.data() + 60, block.size() - 60}};
    for (const auto& [bytes, size] : pieces) {
        if (::write(fd, bytes, size) != ssize_t(size)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

int runPipeAgent(const Options& options) {
    PipeServer agent;
    if (Status created = agent.create("\\PIPE\\QUORVANE\\SERVER"); !created.ok()) {
        std::fprintf(stderr, "peer: %s\n", created.message.c_str());
        return 1;
    }
    writeReadyFile(options.ready, "pipe");
    int served = 0;
    std::vector<UniqueFd> unanswered;  // silent: requests taken and never answered
    for (;;) {
        UniqueFd client = agent.waitForClient();
        if (!client) return 1;
        MessageReader requests(client.get(), Framing::NamedPipe);
        Message request;
        while (requests.receive(request) == ReceiveStatus::Message) {
            if (request.header.code != HANDOFF_PIPE_REQUEST) break;
            if (options.handoff == "hangup") break;
            if (options.handoff == "silent") {
                unanswered.push_back(std::move(client));
                break;
            }
            MessageSender answer(client.get());
            if (options.handoff == "fail") {
                answer.send(makeEmptyMessage(HANDOFF_PIPE_FAILED));
                continue;
            }
            char name[32];
            const bool again = options.handoff == "samepipe" && served > 0;
            std::snprintf(name, sizeof name, "\\PIPE\\QUORVANE\\P%07d", again ? 1 : ++served);
            if (!again) {
                auto server = std::make_shared<PipeServer>();
                if (!server->create(name).ok()) return 1;
                std::thread([server, number = served] {
                    UniqueFd connection = server->waitForClient();
                    // As qvconn does: once it has its client, anyone else is told it is busy.
                    server->stopListening();
                    if (connection) serveConnection(std::move(connection), Framing::NamedPipe, number);
                }).detach();
            }
            sendReady(client.get(), HANDOFF_PIPE_READY, readyBlock(KIND_NPIPE, 0, name), options.handoff);
        }
    }
}

int runTcpAgent(const Options& options) {
    UniqueFd listening(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(options.port);
    socklen_t length = sizeof address;
    const int reuse = 1;
    if (listening) ::setsockopt(listening.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (!listening || ::bind(listening.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening.get(), 5) != 0 || ::getsockname(listening.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("peer: listen");
        return 1;
    }
    writeReadyFile(options.ready, std::to_string(ntohs(address.sin_port)));
    std::vector<UniqueFd> unanswered;  // silent: connections accepted and never answered
    for (int served = 1;; ++served) {
        UniqueFd client(::accept4(listening.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client) return 1;
        if (options.handoff == "hangup") continue;
        if (options.handoff == "silent") {
            unanswered.push_back(std::move(client));
            continue;
        }
        MessageSender answer(client.get());
        if (options.handoff == "fail") {
            answer.send(makeEmptyMessage(HANDOFF_TCPIP_FAILED));
            continue;
        }
        sendReady(client.get(), HANDOFF_TCPIP_READY, readyBlock(KIND_TCPIP, client.get(), "localhost (127.0.0.1)"),
                  options.handoff);
        std::thread(serveConnection, std::move(client), Framing::TcpIp, served).detach();
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--transport") options.transport = value;
        else if (key == "--script") options.script = value;
        else if (key == "--record") options.record = value;
        else if (key == "--ready") options.ready = value;
        else if (key == "--handoff") options.handoff = value;
        else if (key == "--port") options.port = uint16_t(std::stoul(value));
    }
    if (options.record.empty() || options.ready.empty() || !loadScript(options.script)) {
        std::fprintf(stderr, "peer: bad arguments or script\n");
        return 2;
    }
    recordFd = ::open(options.record.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (recordFd < 0) return 2;
    return options.transport == "tcp" ? runTcpAgent(options) : runPipeAgent(options);
}
