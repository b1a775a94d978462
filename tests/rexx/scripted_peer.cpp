// A scripted stand-in for the agent and qvconn that the REXX tests run against. It
// answers hand-offs (named pipe, TCP/IP or APPC), records every message a client sends
// as hex bytes, and answers chosen messages with scripted events, message-box results,
// MSG_CLOSE, a hang-up, or the editing messages that qvconn sends.
//
//   scripted_peer --transport pipe|tcp|appc --script FILE --record FILE --ready FILE
//                 [--handoff ready|fail|hangup|badblock|pieces|silent|closeafter|samepipe|noprograms]
//                 [--port N] [--process-id P]
//
// badblock answers READY with a block whose signature is damaged; pieces sends the
// ready header and block in four writes with pauses (over APPC: four records), so the
// client must assemble them; silent takes the request (or the TCP/IP connection, or the
// APPC conversation) and never answers; closeafter sends MSG_CLOSE in the same write as
// the ready answer; samepipe hands every named-pipe request the pipe of the first
// connection, which serves its one client only.
//
// APPC: the peer runs on the node of its runtime directory, defines the agent's program
// "QUORVANE" and accepts its conversations as the agent does; for connection n it plays
// a qvconn with process id P + n - 1 (P is 300 unless --process-id says otherwise) that
// defines "QUORVANE.%d.SEND" and "QUORVANE.%d.RECV" before the ready answer and accepts
// the client's two conversations on them. --handoff may list a mode per connection
// ("noprograms,ready": the last one serves the rest). noprograms answers READY without
// defining qvconn's programs; fail answers HANDOFF_APPC_FAILED with the process id in
// param16 and defines the programs all the same, recording "c<n> ALLOCATED" should a
// client allocate to them. Each APPC message is also recorded with the sizes of the
// records it came in: "r<n> 16 4096 ...".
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
//   hangup              end the connection at once (APPC: both programs end)
//   cut <id> <text>     MSG_EVENT announcing 100 bytes more than <text>, then hang up
//   probe <program>     APPC: records "q<n> <program> defined" or "... undefined", as an
//                       allocate to that program at this node finds it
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
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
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

#include "appc/appc_module.h"
#include "appc/return_codes.h"
#include "appc/verb_operations.h"
#include "platform/message_channel.h"
#include "platform/named_pipe.h"
#include "platform/unique_fd.h"
#include "shared/connection_block.h"
#include "shared/message.h"
#include "shared/message_codes.h"

using namespace qv;
using namespace qv::appc;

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
    unsigned long processId = 300;  // APPC: the process id of connection 1's qvconn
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

// How the peer reaches one client: its sender, and the transport's own ways to take the
// next message, to hang up, to write a message whose header announces more than follows,
// and to probe for a program at the node.
struct PeerLink {
    std::unique_ptr<MessageSender> sender;
    std::function<bool(Message&)> receive;
    std::function<void()> hangUp;
    std::function<void(const HeaderBytes&, const std::vector<uint8_t>&)> sendUnframed;
    std::function<bool(const std::string&)> programDefined;
};

// A link over a pipe or socket.
PeerLink streamLink(int fd, Framing framing) {
    auto reader = std::make_shared<MessageReader>(fd, framing);
    PeerLink link;
    link.sender = std::make_unique<MessageSender>(fd);
    link.receive = [reader](Message& message) { return reader->receive(message) == ReceiveStatus::Message; };
    link.hangUp = [fd] { ::shutdown(fd, SHUT_RDWR); };
    link.sendUnframed = [fd](const HeaderBytes& header, const std::vector<uint8_t>& payload) {
        std::string wire(header.begin(), header.end());
        wire.append(payload.begin(), payload.end());
        if (::write(fd, wire.data(), wire.size()) < 0) std::perror("peer: unframed");
    };
    return link;
}

// Plays qvconn on one connection until the client ends it or a rule hangs up.
void serveConnection(PeerLink& link, int number) {
    const std::string tag = "c" + std::to_string(number) + " ";
    MessageSender& sender = *link.sender;
    std::vector<Session> sessions;
    for (;;) {
        Message message;
        if (!link.receive(message)) break;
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
                link.sendUnframed(encodeHeader(header), event.payload);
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
            } else if (action.verb == "probe" && link.programDefined) {
                const bool defined = link.programDefined(action.argument);
                record("q" + std::to_string(number) + " " + action.argument + (defined ? " defined" : " undefined"));
            }
        }
        if (hangup) break;
    }
    link.hangUp();
    record(tag + "END");
}

void serveStream(UniqueFd connection, Framing framing, int number) {
    PeerLink link = streamLink(connection.get(), framing);
    serveConnection(link, number);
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
                    if (connection) serveStream(std::move(connection), Framing::NamedPipe, number);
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
        std::thread(serveStream, std::move(client), Framing::TcpIp, served).detach();
    }
}

// The --handoff mode for connection `number`: the modes are listed per connection, the
// last one serving the rest.
std::string handoffFor(const std::string& modes, int number) {
    std::vector<std::string> listed;
    std::istringstream words(modes);
    for (std::string mode; std::getline(words, mode, ',');) listed.push_back(mode);
    if (listed.empty()) return "ready";
    return listed[std::min<size_t>(size_t(number), listed.size()) - 1];
}

const std::string NODE_LU = "NETA.WKS1";

// A link over qvconn's two conversations with the client: messages come on the RECV
// conversation, each record taken whole (their sizes are recorded), and go out on the
// SEND conversation, one SEND_DATA per piece.
PeerLink appcLink(const AppcEntries& entries, const ReceivedAllocate& send, const ReceivedAllocate& receive, int number) {
    auto verbs = std::make_shared<VerbOperations>(entries, WhenNodeMissing::Fail);
    PeerLink link;
    link.sender = std::make_unique<MessageSender>([verbs, send](const iovec* pieces, int count) -> long {
        long written = 0;
        for (int i = 0; i < count; ++i) {
            if (verbs->sendData(send.program, send.conversation, static_cast<const uint8_t*>(pieces[i].iov_base),
                                uint16_t(pieces[i].iov_len)) != 0)
                break;
            written += long(pieces[i].iov_len);
        }
        return written > 0 ? written : -1;
    });
    link.receive = [verbs, receive, number](Message& message) {
        std::vector<uint8_t> bytes;
        std::string sizes = "r" + std::to_string(number);
        std::vector<uint8_t> buffer(MAX_RECORD);
        for (size_t wanted = MESSAGE_HEADER_SIZE; bytes.size() < wanted;) {
            uint16_t received = 0;
            if (verbs->receiveAndWait(receive.program, receive.conversation, buffer.data(), uint16_t(buffer.size()), received) != 0)
                return false;
            bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + received);
            sizes += " " + std::to_string(received);
            if (bytes.size() == MESSAGE_HEADER_SIZE) wanted += decodeHeader(bytes.data()).length;
        }
        record(sizes);
        message.header = decodeHeader(bytes.data());
        message.payload.assign(bytes.begin() + MESSAGE_HEADER_SIZE, bytes.end());
        message.payload.push_back(0);
        return true;
    };
    link.hangUp = [verbs, send, receive] {
        verbs->tpEnded(send.program);
        verbs->tpEnded(receive.program);
    };
    link.sendUnframed = [verbs, send](const HeaderBytes& header, const std::vector<uint8_t>& payload) {
        verbs->sendData(send.program, send.conversation, header.data(), uint16_t(header.size()));
        verbs->sendData(send.program, send.conversation, payload.data(), uint16_t(payload.size()));
    };
    link.programDefined = [verbs](const std::string& program) {
        // An allocate to a program this node does not know is refused at once.
        ProgramId prober{};
        if (verbs->startTp("QUORVANE.PROBE", prober) != 0) return false;
        uint32_t conversation = 0;
        const bool defined = verbs->allocate(prober, "#INTER", program, NODE_LU, conversation) == 0;
        verbs->tpEnded(prober);
        return defined;
    };
    return link;
}

// Plays the qvconn of connection `number` on its two programs; with `closeAtOnce` it
// closes the connection as soon as the client's conversations are there.
void serveAppcConnection(const AppcEntries* entries, VerbOperations::PairDefined pair, int number, bool closeAtOnce) {
    VerbOperations verbs(*entries, WhenNodeMissing::Fail);
    const ReceivedAllocate send = verbs.receiveAllocate(pair.sendName, true);
    uint16_t received = 0;
    uint8_t none[1];
    const bool sendRight = send.returnCode == 0 && verbs.receiveAndWait(send.program, send.conversation, none, 0, received) == 0;
    const ReceivedAllocate receive = verbs.receiveAllocate(pair.receiveName, false);
    if (!sendRight || receive.returnCode != 0) {
        record("c" + std::to_string(number) + " SETUPFAILED");
    } else {
        PeerLink link = appcLink(*entries, send, receive, number);
        if (closeAtOnce) link.sender->send(makeEmptyMessage(MSG_CLOSE));
        serveConnection(link, number);
    }
    verbs.deleteTpPair(pair.sendName, pair.receiveName);
}

// Records it should a client allocate to the programs of a refused hand-off.
void watchRefusedPrograms(const AppcEntries* entries, VerbOperations::PairDefined pair, int number) {
    VerbOperations verbs(*entries, WhenNodeMissing::Fail);
    if (verbs.receiveAllocate(pair.sendName, false).returnCode == 0) record("c" + std::to_string(number) + " ALLOCATED");
}

void sendRecords(const AppcEntries& cpic, const uint8_t* conversation, const std::vector<std::vector<uint8_t>>& records) {
    for (const std::vector<uint8_t>& bytes : records) {
        const int32_t length = int32_t(bytes.size());
        int32_t requestToSend = 0, rc = 0;
        cpic.cmsend(conversation, bytes.data(), &length, &requestToSend, &rc);
        if (rc != 0) std::fprintf(stderr, "peer: cmsend %d\n", rc);
    }
}

int runAppcAgent(const Options& options) {
    AppcModule module;
    if (!module.load() || !module.entries().hasCpic() || !module.entries().hasVerbs()) {
        std::fprintf(stderr, "peer: %s\n", module.error().c_str());
        return 1;
    }
    const AppcEntries& cpic = module.entries();
    VerbOperations verbs(cpic, WhenNodeMissing::Fail);
    if (verbs.defineTp("QUORVANE") != 0) {
        std::fprintf(stderr, "peer: the agent's program cannot be defined\n");
        return 1;
    }
    setenv("QUORVANE_APPC_TP", "QUORVANE", 1);
    writeReadyFile(options.ready, "appc");
    for (int served = 1;; ++served) {
        std::array<uint8_t, 8> conversation{};
        int32_t rc = 0;
        cpic.cmaccp(conversation.data(), &rc);
        if (rc != 0) return 1;
        uint8_t request[32];
        const int32_t requested = sizeof request;
        int32_t dataReceived = 0, length = 0, status = 0, requestToSend = 0;
        cpic.cmrcv(conversation.data(), request, &requested, &dataReceived, &length, &status, &requestToSend, &rc);
        const std::string mode = handoffFor(options.handoff, served);
        if (mode == "silent") continue;  // the conversation stays in the library's table, unanswered
        const uint16_t processId = uint16_t(options.processId + served - 1);
        if (mode == "hangup") {
            cpic.cmdeal(conversation.data(), &rc);
            continue;
        }
        VerbOperations::PairDefined pair;
        if (mode != "noprograms") {
            pair = verbs.defineTpPair(processId);
            if (pair.sendCode != 0 || pair.receiveCode != 0) return 1;
        }
        if (mode == "fail") {
            std::thread(watchRefusedPrograms, &cpic, pair, served).detach();
            const HeaderBytes refusal = encodeHeader(makeEmptyMessage(HANDOFF_APPC_FAILED, processId).header);
            sendRecords(cpic, conversation.data(), {{refusal.begin(), refusal.end()}});
        } else {
            if (mode != "noprograms") std::thread(serveAppcConnection, &cpic, pair, served, mode == "closeafter").detach();
            BlockBytes block = readyBlock(KIND_APPC, 0, "");
            if (mode == "badblock") block[0] = 'X';
            MessageHeader ready = makeEmptyMessage(HANDOFF_APPC_READY, processId).header;
            ready.length = CONNECTION_BLOCK_SIZE;
            const HeaderBytes header = encodeHeader(ready);
            if (mode == "pieces") {
                sendRecords(cpic, conversation.data(), {{header.begin(), header.begin() + 5}, {header.begin() + 5, header.end()},
                                                        {block.begin(), block.begin() + 60}, {block.begin() + 60, block.end()}});
            } else {
                sendRecords(cpic, conversation.data(), {{header.begin(), header.end()}, {block.begin(), block.end()}});
            }
        }
        cpic.cmdeal(conversation.data(), &rc);
        cpic.cmflus(conversation.data(), &rc);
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
        else if (key == "--process-id") options.processId = std::stoul(value);
    }
    if (options.record.empty() || options.ready.empty() || !loadScript(options.script)) {
        std::fprintf(stderr, "peer: bad arguments or script\n");
        return 2;
    }
    recordFd = ::open(options.record.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (recordFd < 0) return 2;
    if (options.transport == "appc") return runAppcAgent(options);
    return options.transport == "tcp" ? runTcpAgent(options) : runPipeAgent(options);
}
