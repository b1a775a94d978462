// Parsing of the editor's command line; see command_line.h.
#include "editor/command_line.h"

#include <algorithm>
#include <cctype>

namespace qv {

namespace {

bool endsWithQuote(const std::string& word) { return !word.empty() && word.back() == '\''; }

std::string upperCase(std::string word) {
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return word;
}

// The decimal number at the start of `text` (an optional sign, then digits), as the
// system's number conversion reads it; large values are held at a bound well above
// every limit instead of overflowing.
long long leadingNumber(const std::string& text) {
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    long long value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
        value = std::min<long long>(value * 10 + (text[at] - '0'), 1'000'000'000LL);
    return negative ? -value : value;
}

// Takes the title beginning at words[0]; returns the index of the first word after it.
// The words up to the one that ends with "'" are joined with one blank. A lone "'"
// only opens the title, so the title starts with the next word.
size_t takeTitle(const std::vector<std::string>& words, std::string& title) {
    const std::string& first = words[0];
    if (first.size() > 1 && endsWithQuote(first)) {
        title = first.substr(1, first.size() - 2);
        return 1;
    }
    title = first.substr(1);
    bool joined = first.size() > 1;
    for (size_t index = 1; index < words.size(); ++index) {
        const std::string& word = words[index];
        if (joined) title += ' ';
        joined = true;
        if (endsWithQuote(word)) {
            title += word.substr(0, word.size() - 1);
            return index + 1;
        }
        title += word;
    }
    return words.size();
}

// Reads "/CP:n": one of the converted EBCDIC code pages, which makes the file EBCDIC.
void applyCodePage(const std::string& word, CommandLine& result) {
    const std::string digits = word.substr(4);
    const bool allDigits = !digits.empty() && digits.size() <= 5 &&
                           std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); });
    const long number = allDigits ? std::stol(digits) : 0;
    const auto pages = convertedEbcdicPages();
    const bool known = std::any_of(pages.begin(), pages.end(), [number](const EbcdicPageName& page) {
        return page.number == number;
    });
    if (!known) {
        std::string list;
        for (const EbcdicPageName& page : pages) list += (list.empty() ? "" : ", ") + ebcdicPageNumber(page.number);
        result.error = word + ": the EBCDIC code page must be one of " + list;
        return;
    }
    if (ebcdicPage(uint16_t(number)) == nullptr) {
        result.error = word + ": this system's converter (iconv) lacks IBM" + ebcdicPageNumber(uint16_t(number));
        return;
    }
    result.ebcdicPage = uint16_t(number);
    result.flags |= DocFlags::Ebcdic;
}

// Applies one option word (already upper-cased). Returns false when it is none of the
// options; sets `error` when it is one with a value outside its limits.
bool applyOption(const std::string& word, CommandLine& result) {
    static const struct {
        const char* word;
        uint8_t flag;
    } flagOptions[] = {
        {"/NONEW", DocFlags::NoNew},   {"/NOOPEN", DocFlags::NoOpen}, {"/NOSAVE", DocFlags::NoSave},
        {"/NOSAVEAS", DocFlags::NoSaveAs}, {"/EBCDIC", DocFlags::Ebcdic},
    };
    for (const auto& option : flagOptions) {
        if (word == option.word) {
            result.flags |= option.flag;
            return true;
        }
    }
    if (word.rfind("/CP:", 0) == 0) {
        applyCodePage(word, result);
        return true;
    }
    RecordFormat& format = result.format;
    if (word == "/L:VCRLF" || word == "/L:VLF") {
        format.fixed = false;
        format.delimiter = word == "/L:VLF" ? Delimiter::Lf : Delimiter::CrLf;
        return true;
    }
    if (word.rfind("/L:V", 0) == 0) {
        const long long size = leadingNumber(word.substr(4));
        if (size < 0 || size > MAX_HEADER_SIZE) {
            result.error = word + ": the length header must be 1 to 4 bytes";
            return true;
        }
        format.fixed = false;
        format.delimiter = Delimiter::Header;
        format.recordLength = size == 0 ? DEFAULT_HEADER_SIZE : int32_t(size);
        return true;
    }
    if (word.rfind("/L:F", 0) == 0) {
        std::string number = word.substr(4);
        const bool absolute = !number.empty() && number.back() == '!';
        if (absolute) number.pop_back();
        const long long length = leadingNumber(number);
        if (length < 0 || (length > 0 && length < MIN_FIXED_LENGTH)) {
            result.error = word + ": the fixed record length must be a number between 8 and 32760";
            return true;
        }
        format.fixed = true;
        if (absolute) format.absolute = true;
        format.recordLength = length == 0 ? DEFAULT_FIXED_LENGTH : int32_t(std::min<long long>(length, MAX_FIXED_LENGTH));
        return true;
    }
    return false;
}

}  // namespace

bool isPipeName(const std::string& name) { return name.size() > 5 && name.rfind("\\PIPE\\", 0) == 0; }

CommandLine parseCommandLine(const std::vector<std::string>& words) {
    CommandLine result;
    size_t index = 0;
    if (!words.empty() && !words[0].empty() && words[0][0] == '\'') {
        std::string title;
        index = takeTitle(words, title);
        if (!title.empty()) result.title = title;
    }
    for (; index < words.size() && result.ok(); ++index) {
        const std::string& word = words[index];
        if (word.empty()) continue;
        if (word[0] == '/' && applyOption(upperCase(word), result)) continue;
        result.fileName = word;
        if (isPipeName(word)) {
            if (result.format.recordLength == 0) {
                result.format.fixed = false;
                result.format.delimiter = Delimiter::Header;
                result.format.recordLength = DEFAULT_HEADER_SIZE;
            }
        }
    }
    result.pipeMode = result.fileName && isPipeName(*result.fileName);
    return result;
}

void applyCommandLine(const CommandLine& commandLine, Document& document) {
    document.title = commandLine.title;
    if (commandLine.fileName) document.fileName = *commandLine.fileName;
    document.flags = commandLine.flags;
    document.format = commandLine.format;
    document.minCapacity = MIN_CAPACITY;
    document.longestLength = 0;
}

}  // namespace qv
