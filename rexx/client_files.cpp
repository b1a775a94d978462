// Client files of editing sessions: open and send on the echo, saves by replacement,
// close on MSG_EDIT_CLOSED or at the connection's end; see client_files.h.
#include "rexx/client_files.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/replacement_file.h"
#include "platform/unique_fd.h"
#include "rexx/call_result.h"
#include "rexx/client_file_records.h"
#include "rexx/file_system_name.h"
#include "rexx/transport.h"
#include "shared/message_codes.h"

namespace qv::rexx {

struct ClientFile {
    UniqueFd fd;
    std::string path;  // the file a save replaces: its full path, else the name as requested
    bool browse = false;
    // Records are saved with CR LF, unless the file's first line end was a bare LF:
    // a Linux text file stays one.
    bool bareLineFeed = false;
    std::unique_ptr<ReplacementFile> save;  // the save in progress, if any
    bool saveFailed = false;
    std::string unwritten;  // saved bytes not yet handed to the temporary file
};

ClientFiles::ClientFiles() = default;
ClientFiles::~ClientFiles() = default;

namespace {

// From 1000000 up, a cookie printed in thousandths with at least 8 characters (as
// qvconn names the editor's pipe after it) holds no blank.
constexpr uint32_t FIRST_COOKIE = 1000000;
constexpr int FILE_NOT_OPENED = 1205;
constexpr int NO_FULL_PATH = 1206;
constexpr size_t WRITE_CHUNK = 65536;
constexpr uint16_t VARIABLE_RECORDS = 0xFFFF;

struct OpenedFile {
    std::unique_ptr<ClientFile> file;  // none when the file could not be opened
    std::string answer;                // for the waiting WinEdit
};

// Opens `name` as a regular file; anything else (a folder, a device, a FIFO) is refused
// without waiting for a writer or reader.
UniqueFd openRegularFile(const std::string& name, int flags) {
    UniqueFd fd(::open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666));
    if (!fd) return {};
    struct stat file {};
    if (::fstat(fd.get(), &file) != 0 || !S_ISREG(file.st_mode)) return {};
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return {};
    return fd;
}

// Edit: read and write, else create it; browse: read only.
OpenedFile OpenClientFile(const EditRequest& request) {
    OpenedFile opened;
    UniqueFd fd = request.browse ? openRegularFile(request.name, O_RDONLY) : openRegularFile(request.name, O_RDWR);
    if (!fd && !request.browse) fd = openRegularFile(request.name, O_RDWR | O_CREAT);
    if (!fd) {
        opened.answer = errorText("FILE", FILE_NOT_OPENED);
        return opened;
    }
    opened.file = std::make_unique<ClientFile>();
    opened.file->browse = request.browse;
    opened.file->path = request.name;
    char fullPath[PATH_MAX];
    if (::realpath(request.name.c_str(), fullPath) == nullptr) {
        opened.answer = errorText("FILE", NO_FULL_PATH);
    } else {
        opened.file->path = fullPath;
        opened.answer = fileSystemName(fd.get()) + " " + fullPath;
    }
    opened.file->fd = std::move(fd);
    return opened;
}

uint32_t newCookie(ClientFiles& files) {
    do {
        ++files.lastCookie;
        if (files.lastCookie < FIRST_COOKIE) files.lastCookie = FIRST_COOKIE;
    } while (files.open.count(files.lastCookie) != 0);
    return files.lastCookie;
}

bool sent(ClientConnection& connection, const Message& message) {
    return deliverMessage(connection, message) == Delivery::Written;
}

// Streams the file's records to qvconn as one editing session (or only MSG_EDIT_END
// when it could not be opened) and keeps it open under a new cookie.
void SendClientFile(ClientConnection& connection, const std::string& name, std::unique_ptr<ClientFile> file) {
    if (!file) {
        sent(connection, makeEmptyMessage(MSG_EDIT_END));
        return;
    }
    const uint32_t cookie = newCookie(connection.files);
    const uint16_t recordLength = classifyClientFile(file->fd.get());
    const std::string title = (file->browse ? "Browse - " : "Edit - ") + name;
    RecordReader reader(file->fd.get(), recordLength);
    ClientFile& kept = *file;
    connection.files.open.emplace(cookie, std::move(file));

    if (!sent(connection, makeTextMessage(kept.browse ? MSG_BROWSE_START : MSG_EDIT_START, title, recordLength, cookie))) return;
    std::string record;
    while (reader.next(record)) {
        std::vector<uint8_t> bytes(record.begin(), record.end());
        // A connection that broke while sending gets nothing more.
        if (!sent(connection, makeBytesMessage(MSG_EDIT_DATA, std::move(bytes), recordLength, cookie))) return;
    }
    kept.bareLineFeed = reader.firstLineEndBare();
    sent(connection, makeEmptyMessage(MSG_EDIT_END, recordLength, cookie));
}

// Hands the buffered bytes of a save to its temporary file; a failure fails the save.
void writeUnwritten(ClientFile& file) {
    if (!file.saveFailed && !file.unwritten.empty()) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(file.unwritten.data());
        file.saveFailed = !file.save->write(bytes, file.unwritten.size()).ok();
    }
    file.unwritten.clear();
}

// A new temporary file beside the original; an unfinished earlier save is discarded.
void beginSave(ClientFile& file) {
    file.unwritten.clear();
    file.save = std::make_unique<ReplacementFile>();
    file.saveFailed = !file.save->open(file.path, umaskedFileMode()).ok();
}

void saveRecord(ClientFile& file, const Message& record) {
    if (!file.save || file.saveFailed) return;
    const uint32_t length = record.header.length;
    // A record whose bytes did not all arrive would be lost: the save fails.
    if (length > 0 && record.payload.size() < length) {
        file.saveFailed = true;
        return;
    }
    file.unwritten.append(reinterpret_cast<const char*>(record.payload.data()), length);
    if (record.header.param16 == TEXT_RECORDS || record.header.param16 == VARIABLE_RECORDS) {
        file.unwritten += file.bareLineFeed ? "\n" : "\r\n";
    }
    if (file.unwritten.size() >= WRITE_CHUNK) writeUnwritten(file);
}

// Puts the saved content in the original's place when every write and the flush
// succeeded; otherwise the temporary file goes and the original stays whole.
bool finishSave(ClientFile& file) {
    if (!file.save) return false;
    writeUnwritten(file);
    const bool saved = !file.saveFailed && file.save->commit().ok();
    file.save.reset();
    file.saveFailed = false;
    return saved;
}

}  // namespace

void expectEditEcho(ClientConnection& connection, EditRequest request) {
    std::lock_guard hold(connection.files.pendingLock);
    connection.files.pending = std::move(request);
}

void forgetEditRequest(ClientConnection& connection) {
    std::lock_guard hold(connection.files.pendingLock);
    connection.files.pending.reset();
}

void handleEditEcho(ClientConnection& connection, const Message& echo) {
    const EditRequest echoed{echo.text(), echo.header.code == MSG_BROWSE_REQUEST};
    {
        std::lock_guard hold(connection.files.pendingLock);
        const std::optional<EditRequest>& pending = connection.files.pending;
        if (!pending || pending->name != echoed.name || pending->browse != echoed.browse) return;
        connection.files.pending.reset();
    }
    OpenedFile opened = OpenClientFile(echoed);
    connection.reply.put(std::move(opened.answer));
    SendClientFile(connection, echoed.name, std::move(opened.file));
}

void handleSessionMessage(ClientConnection& connection, const Message& message) {
    const auto found = connection.files.open.find(message.header.param32);
    if (found == connection.files.open.end()) return;
    ClientFile& file = *found->second;
    switch (message.header.code) {
    case MSG_SAVE_BEGIN:
        // A browse session never writes its file.
        if (!file.browse) beginSave(file);
        break;
    case MSG_SAVE_DATA:
        saveRecord(file, message);
        break;
    case MSG_SAVE_END: {
        Message answer;
        answer.header = message.header;
        answer.header.code = finishSave(file) ? MSG_SAVE_OK : MSG_SAVE_FAILED;
        answer.header.length = 0;
        sent(connection, answer);
        if (!file.browse) connection.events.append(makeTextMessage(answer.header.code, file.path));
        break;
    }
    case MSG_EDIT_CLOSED:
        connection.events.append(makeTextMessage(MSG_EDIT_CLOSED, file.path));
        connection.files.open.erase(found);
        break;
    default:
        break;
    }
}

void closeClientFiles(ClientConnection& connection) {
    forgetEditRequest(connection);
    connection.files.open.clear();
}

}  // namespace qv::rexx
