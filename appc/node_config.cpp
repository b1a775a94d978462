// Parsing QVAPPC.CFG line by line, and finding it under the config directory.
#include "node_config.h"

#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

#include "appc/return_codes.h"
#include "platform/runtime_paths.h"

namespace qv::appc {

namespace {

// Only uppercase letters count, so LU names are upper-cased before they are checked.
bool isNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '#' || c == '@';
}

bool isNamePart(std::string_view part) {
    // A part has 1 to 8 characters and must not start with a digit. "NETA" passes; "1NET" and ""
    // fail.
    if (part.empty() || part.size() > 8 || (part[0] >= '0' && part[0] <= '9')) return false;
    for (char c : part)
        if (!isNameCharacter(c)) return false;
    return true;
}

// Splits on any whitespace; a blank line gives no words.
std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> out;
    std::istringstream in{std::string(line)};
    std::string word;
    while (in >> word) out.push_back(word);
    return out;
}

bool parsePort(const std::string& text, uint16_t& port) {
    unsigned value = 0;
    // from_chars into an unsigned rejects a sign or leading blanks. The end check rejects trailing
    // text such as "80x". "70000" parses but fails the 65535 limit.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > 65535) return false;
    port = uint16_t(value);
    return true;
}

// Applies one line's words to the configuration; an empty string means it was good.
std::string applyLine(const std::vector<std::string>& w, NodeConfig& config) {
    // w is never empty, because parseNodeConfig skips blank lines. Keywords match case-sensitively
    // and need an exact word count, so "local NETA.WKS1 extra" reaches the final error.
    const std::string& keyword = w[0];
    if (keyword == "local" && w.size() == 2) {
        const std::string lu = upperName(w[1]);
        // The message quotes the word as written, not upper-cased.
        if (!isQualifiedLuName(lu)) return "\"" + w[1] + "\" is not a fully qualified LU name";
        config.localLu = lu;
        return {};
    }
    if (keyword == "listen" && w.size() == 3) {
        // Unlike partner, listen accepts port 0, and the host is kept as written.
        if (!parsePort(w[2], config.listenPort)) return "\"" + w[2] + "\" is not a port";
        config.listenHost = w[1];
        return {};
    }
    if (keyword == "partner" && w.size() == 4) {
        const std::string lu = upperName(w[1]);
        if (!isQualifiedLuName(lu)) return "\"" + w[1] + "\" is not a fully qualified LU name";
        PartnerAddress address{w[2], 0};
        if (!parsePort(w[3], address.port) || address.port == 0) return "\"" + w[3] + "\" is not a port";
        // A later partner line for the same LU replaces the earlier address.
        config.partners[lu] = address;
        return {};
    }
    if (keyword == "mode" && w.size() == 2) {
        // The length is checked before upper-casing, which does not change it. Mode names are not
        // checked for name characters.
        if (w[1].size() > MAX_MODE_NAME) return "the mode name \"" + w[1] + "\" is longer than 8 characters";
        config.modes.insert(upperName(w[1]));
        return {};
    }
    if (keyword == "tp" && w.size() == 2) {
        if (w[1].size() > MAX_TP_NAME) return "the program name \"" + w[1] + "\" is longer than 64 characters";
        config.programs.insert(upperName(w[1]));
        return {};
    }
    return "expected \"local LU\", \"listen HOST PORT\", \"partner LU HOST PORT\", \"mode NAME\" or \"tp NAME\"";
}

}  // namespace

bool isQualifiedLuName(std::string_view name) {
    const size_t period = name.find('.');
    if (period == std::string_view::npos) return false;
    // The name splits at its first period, so "NETA.WKS.1" fails: "WKS.1" contains a period, which
    // is not a name character.
    return isNamePart(name.substr(0, period)) && isNamePart(name.substr(period + 1));
}

std::string upperName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

NodeConfigRead parseNodeConfig(std::string_view text) {
    NodeConfigRead result;
    std::istringstream in{std::string(text)};
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::vector<std::string> w = words(line);
        // A line is skipped as a comment only when its first word starts with '#'. A '#' inside a
        // later word is kept, as '#' is also a name character.
        if (w.empty() || w[0][0] == '#') continue;
        const std::string problem = applyLine(w, result.config);
        if (!problem.empty()) {
            // The first bad line stops parsing, leaving the lines already applied in config. Lines
            // are numbered from 1, counting blank and comment lines.
            result.status = Status::failure(EINVAL, "line " + std::to_string(number) + ": " + problem);
            return result;
        }
    }
    // The local LU is the one required line; every other keyword may be absent.
    if (result.config.localLu.empty()) result.status = Status::failure(EINVAL, "no \"local LU\" line names this node");
    return result;
}

std::string nodeConfigPath() { return userConfigFile("QVAPPC.CFG"); }

NodeConfigRead loadNodeConfig() {
    const std::string path = nodeConfigPath();
    std::ifstream in(path);
    // A missing file and an unreadable file both give ENOENT.
    if (!in) {
        NodeConfigRead result;
        result.status = Status::failure(ENOENT, "cannot read " + path);
        return result;
    }
    std::stringstream text;
    text << in.rdbuf();
    NodeConfigRead result = parseNodeConfig(text.str());
    if (!result.status.ok()) result.status.message = path + ", " + result.status.message;
    return result;
}

}  // namespace qv::appc
