// Parsing menu definitions into menu templates, level by level in one buffer.
#include "conn/menu_definition.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/runtime_paths.h"
#include "platform/unique_fd.h"
#include "shared/byte_order.h"

namespace qv {
namespace {

class MenuWriter {
public:
    MenuWriter() : buffer_(MENU_BUFFER_SIZE, 0) {}

    bool scan(std::string_view text) {
        if (text.empty() || text[0] != '(') return false;
        // An item's text ends at its NUL in the template: one holding a NUL would read
        // back as other items.
        if (text.find('\0') != std::string_view::npos) return false;
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (finished_) return false;  // text after the final ")"
            bool ok = true;
            if (c == '(') {
                ok = openLevel(text, i);
            } else if (c == ',') {
                ok = nextItem(text, i);
            } else if (c == ')') {
                ok = closeLevel(text, i);
            }
            if (!ok) return false;
        }
        return finished_;
    }

    int depth() const { return int(levels_.size()); }
    std::vector<uint8_t>& buffer() { return buffer_; }
    size_t outerSize() const { return outerSize_; }

private:
    // A "(" finishes the pending item as the owner of a submenu, then opens a level.
    bool openLevel(std::string_view text, size_t at) {
        if (!levels_.empty()) {
            if (!textOpen_) return false;  // "(" straight after a submenu's ")"
            if (!finishItem(text, at, MIS_SUBMENU)) return false;
        }
        if (int(levels_.size()) >= MENU_MAX_LEVELS) return false;
        if (write_ + MENU_HEADER_SIZE > buffer_.size()) return false;
        uint8_t* header = buffer_.data() + write_;
        putU32Le(header, 0);
        putU16Le(header + 4, MENU_CODE_PAGE);
        putU16Le(header + 6, MENU_TEMPLATE_VERSION);
        putU16Le(header + 8, 0);
        levels_.push_back(write_);
        write_ += MENU_HEADER_SIZE;
        return startItem(at);
    }

    bool nextItem(std::string_view text, size_t at) {
        if (levels_.empty()) return false;
        if (textOpen_ && !finishItem(text, at, 0)) return false;
        return startItem(at);
    }

    bool closeLevel(std::string_view text, size_t at) {
        if (levels_.empty()) return false;
        if (textOpen_ && !finishItem(text, at, 0)) return false;
        const size_t start = levels_.back();
        putU32Le(buffer_.data() + start, uint32_t(write_ - start));
        levels_.pop_back();
        if (levels_.empty()) {
            finished_ = true;
            outerSize_ = write_ - start;
        }
        return true;
    }

    // A new item of the current level: text style, attribute 0, the next id, "?" until
    // its real text is known; its text starts after the character at `at`.
    bool startItem(size_t at) {
        if (write_ + MENU_ITEM_FIXED_SIZE + 2 > buffer_.size()) return false;
        if (nextId_ > 0xFFFF) return false;
        uint8_t* item = buffer_.data() + write_;
        putU16Le(item, MIS_TEXT);
        putU16Le(item + 2, 0);
        putU16Le(item + 4, uint16_t(nextId_++));
        item[6] = '?';
        item[7] = 0;
        item_ = write_;
        textStart_ = at + 1;
        textOpen_ = true;
        return true;
    }

    // Copies the item's text (from its start up to `end`) with a NUL, adds `extraStyle`,
    // counts it in its level and moves the write position past the NUL.
    bool finishItem(std::string_view text, size_t end, uint16_t extraStyle) {
        const size_t length = end - textStart_;
        const size_t textAt = item_ + MENU_ITEM_FIXED_SIZE;
        if (textAt + length + 1 > buffer_.size()) return false;
        for (size_t k = 0; k < length; ++k) buffer_[textAt + k] = uint8_t(text[textStart_ + k]);
        buffer_[textAt + length] = 0;
        uint8_t* item = buffer_.data() + item_;
        putU16Le(item, uint16_t(getU16Le(item) | extraStyle));
        uint8_t* count = buffer_.data() + levels_.back() + 8;
        putU16Le(count, uint16_t(getU16Le(count) + 1));
        write_ = textAt + length + 1;
        textOpen_ = false;
        return true;
    }

    std::vector<uint8_t> buffer_;
    std::vector<size_t> levels_;  // start of each open level's template
    size_t write_ = 0;
    size_t item_ = 0;
    size_t textStart_ = 0;
    bool textOpen_ = false;
    bool finished_ = false;
    size_t outerSize_ = 0;
    uint32_t nextId_ = 1;
};

}  // namespace

MenuParse parseMenuDefinition(std::string_view definition) {
    MenuWriter writer;
    const bool ok = writer.scan(definition);
    MenuParse parse;
    parse.depth = writer.depth();
    if (ok) {
        const auto& buffer = writer.buffer();
        parse.menuTemplate.assign(buffer.begin(), buffer.begin() + long(writer.outerSize()));
    }
    parse.workBuffer = std::move(writer.buffer());
    return parse;
}

std::string formatMenuDump(std::string_view definition, const MenuParse& parse) {
    std::string out = "Data[";
    out.append(definition);
    out += "]\n";
    char hex[4];
    for (size_t line = 0; line < 10; ++line) {
        for (size_t k = 0; k < 20; ++k) {
            const size_t at = line * 20 + k;
            const uint8_t byte = at < parse.workBuffer.size() ? parse.workBuffer[at] : 0;
            std::snprintf(hex, sizeof hex, "%02x ", byte);
            out += hex;
        }
        out += '\n';
    }
    out += "Level[" + std::to_string(parse.depth) + "]\n";
    return out;
}

std::string menuDumpPath() {
    const PathResult runtime = runtimeDirectory();
    if (!runtime.status.ok()) return {};
    return runtime.path + "/" + MENU_DUMP_NAME;
}

// The file is replaced in place; a symbolic link in its place is refused, never followed.
MenuParse parseMenuDefinitionWithDump(std::string_view definition) {
    MenuParse parse = parseMenuDefinition(definition);
    const std::string path = menuDumpPath();
    if (path.empty()) return parse;
    const UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) return parse;
    const std::string dump = formatMenuDump(definition, parse);
    for (size_t done = 0; done < dump.size();) {
        const ssize_t written = ::write(file.get(), dump.data() + done, dump.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        done += size_t(written);
    }
    return parse;
}

}  // namespace qv
