// Resource creation and dialog definitions over the RES. stem; see resources.h.
#include "rexx/resources.h"

#include <algorithm>

#include "rexx/resource_types.h"
#include "rexx/text.h"
#include "rexx/transport.h"
#include "rexx/variables.h"
#include "shared/message_codes.h"
#include "shared/payload_fields.h"

namespace qv::rexx {
namespace {

// The DATA text a new MENU gets when it is created with defaults (source 0).
constexpr char DEFAULT_MENU[] = "(Item ~1(SubItem ~1,SubItem ~2))";

// These types hold their entries in DATA.n tails. A new or copied one starts with DATA.0 = "0" and
// entries are not copied.
bool isListType(const std::string& type) {
    return type == "LISTBOX" || type == "MLISTBOX" || type == "COMBOBOX" || type == "EDITBOX";
}

bool onPath(const std::vector<uint16_t>& path, uint16_t number) {
    return std::find(path.begin(), path.end(), number) != path.end();
}

// One WinRes call's walk over the tree it copies.
struct CopyWalk {
    // The copy sources currently being walked. A SUBS entry already on this path is skipped, which
    // stops circular lists.
    std::vector<uint16_t> path;  // the resources whose copies are being made, outermost first
    // Counts every resource this WinRes call makes, the top one included, so the call stops at
    // MAX_RESOURCES_PER_COPY.
    size_t created = 0;
};

uint16_t createOnPath(ClientConnection& connection, const std::string& type, const std::string& ownerText, uint16_t source,
                      CopyWalk& walk) {
    ++walk.created;
    // The counter is 16-bit, so a counter of 65535 gives n = 0, which WinRes reports as an error.
    const uint16_t n = uint16_t(resourceCounter(connection) + 1);
    setResourceCounter(connection, n);
    const std::string number = std::to_string(n);
    auto tail = [n](const char* name) { return resourceVariable(n, name); };

    VarSet(tail("TYPE"), type);
    VarSet(tail("STATUS"), "ENABLED");
    if (type == "DIALOG") {
        VarSet(tail("STATUS"), "CLOSED");
        VarSet(tail("MENUNAME"), "Dialog " + number);
    }
    if (type == "RADIOBUTTON" || type == "CHECKBOX") VarSet(tail("STATUS"), "UNCHECKED");
    // A dialog with owner "0" owns itself. For example, new dialog 1001 gets OWNER "1001"; any
    // other resource keeps ownerText.
    VarSet(tail("OWNER"), type == "DIALOG" && ownerText == "0" ? number : ownerText);
    VarSet(tail("SUBS"), "");

    if (source == 0) {
        // The default DATA is the number and type, for example "1001 BUTTON". MENU and the list
        // types then overwrite it.
        VarSet(tail("DATA"), number + " " + type);
        if (type == "MENU") VarSet(tail("DATA"), DEFAULT_MENU);
        if (isListType(type)) {
            VarSet(tail("DATA.0"), "0");
            VarSet(tail("DATA"), "");
        }
        VarSet(tail("PROC"), "DLGPROC");
        // Default geometry is X 4, Y 4, H 10, W 75. A DIALOG gets H 150 and W 125, and a BUTTON
        // gets H 15 and W 40.
        VarSet(tail("X"), "4");
        VarSet(tail("Y"), "4");
        VarSet(tail("H"), "10");
        VarSet(tail("W"), "75");
        if (type == "DIALOG") {
            VarSet(tail("H"), "150");
            VarSet(tail("W"), "125");
        } else if (type == "BUTTON") {
            VarSet(tail("H"), "15");
            VarSet(tail("W"), "40");
        }
    } else {
        auto from = [source](const char* name) { return resourceVariable(source, name); };
        VarCopy(tail("DATA"), from("DATA"));
        if (isListType(type)) VarSet(tail("DATA.0"), "0");
        for (const char* name : {"PROC", "X", "Y", "H", "W"}) VarCopy(tail(name), from(name));
        // A copied dialog keeps the CLOSED set above rather than the source's STATUS.
        if (type != "DIALOG") VarCopy(tail("STATUS"), from("STATUS"));
        walk.path.push_back(source);
        // Below depth MAX_RESOURCE_DEPTH the source's children are not copied, though the resource
        // itself is. Children are numbered depth-first as they are made.
        if (walk.path.size() < MAX_RESOURCE_DEPTH) {
            for (const std::string& word : blankSeparatedWords(VarFetchIfSet(from("SUBS")))) {
                const uint16_t child = resourceNumber(word);
                if (walk.created >= MAX_RESOURCES_PER_COPY) break;
                if (onPath(walk.path, child)) continue;  // a circular SUBS list: that copy is left out
                createOnPath(connection, VarFetch(resourceVariable(child, "TYPE")), number, child, walk);
            }
        }
        walk.path.pop_back();
    }

    // The new number goes into the SUBS list of the ownerText given by the caller, not the OWNER
    // tail. A self-owned dialog created with owner "0" therefore lands in RES.0.SUBS.
    const std::string ownerSubs = "RES." + ownerText + ".SUBS";
    const std::string subs = VarFetchIfSet(ownerSubs);
    VarSet(ownerSubs, subs.empty() ? number : subs + " " + number);
    return n;
}

// Payload fields, in order: child count, TYPE, number, DATA, X, Y, W, H, STATUS. W comes before H.
Message itemDefinition(uint16_t n, size_t children) {
    std::vector<uint8_t> payload;
    auto field = [n, &payload](const char* name) { VarAppendField(resourceVariable(n, name), payload); };
    appendField(payload, std::to_string(children));
    field("TYPE");
    appendField(payload, std::to_string(n));
    for (const char* name : {"DATA", "X", "Y", "W", "H", "STATUS"}) field(name);
    // The payload is a C string: it ends at the first NUL, which is sent.
    payload.erase(std::find(payload.begin(), payload.end(), uint8_t(0)), payload.end());
    payload.push_back(0);
    return makeBytesMessage(MSG_DLG_ITEM, std::move(payload));
}

// Appends the items of n and its subtree; false when the definition cannot be sent.
bool collectItems(uint16_t n, std::vector<uint16_t>& path, std::vector<Message>& items) {
    // Any of these conditions, or an oversized item anywhere in the subtree, makes the whole
    // definition fail rather than be cut short.
    if (onPath(path, n) || path.size() >= MAX_RESOURCE_DEPTH || items.size() >= MAX_DIALOG_ITEMS) return false;
    const std::vector<std::string> subs = blankSeparatedWords(VarFetchIfSet(resourceVariable(n, "SUBS")));
    Message item = itemDefinition(n, subs.size());
    if (item.payload.size() > ITEM_DEFINITION_LIMIT) return false;
    items.push_back(std::move(item));
    path.push_back(n);
    for (const std::string& word : subs) {
        if (!collectItems(resourceNumber(word), path, items)) return false;
    }
    path.pop_back();
    return true;
}

}  // namespace

// The comparison is exact and case-sensitive, so callers upper-case the type first.
bool isResourceType(const std::string& type) {
    return std::find(RESOURCE_TYPES.begin(), RESOURCE_TYPES.end(), type) != RESOURCE_TYPES.end();
}

uint16_t CreateResource(ClientConnection& connection, const std::string& type, const std::string& ownerText, uint16_t source) {
    // Each call starts with an empty path and a zero count, so the limits apply per WinRes call.
    CopyWalk walk;
    return createOnPath(connection, type, ownerText, source, walk);
}

std::optional<std::vector<Message>> dialogDefinition(uint16_t number) {
    std::vector<uint16_t> path;
    std::vector<Message> items;
    if (!collectItems(number, path, items)) return std::nullopt;
    return items;
}

int SendDialogDefinition(ClientConnection& connection, const std::vector<Message>& items) {
    for (const Message& item : items) {
        // Stops at the first item SendMessage refuses (no transport or too long). Items before it
        // have already been sent.
        if (SendMessage(connection, item) == 1) return 1;
    }
    return 0;
}

}  // namespace qv::rexx
