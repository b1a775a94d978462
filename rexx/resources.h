// The RES. stem model: creating a resource with its defaults or as a copy of another
// (with its whole subtree), and turning a dialog's tree into item definitions.
// Every tail lives in the calling REXX program's variables; nothing is kept here.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rexx/connection.h"
#include "shared/message.h"

namespace qv::rexx {

// An item definition payload, NUL included, may fill at most this many bytes.
inline constexpr size_t ITEM_DEFINITION_LIMIT = 65536;
// Trees deeper than this are not walked: no dialog is built that deep, and a SUBS list
// that a program made circular must not recurse without end.
inline constexpr size_t MAX_RESOURCE_DEPTH = 64;
// No dialog has more items than this; a definition with more is refused.
inline constexpr size_t MAX_DIALOG_ITEMS = 4096;
// One copy makes at most as many resources as a connection can number.
inline constexpr size_t MAX_RESOURCES_PER_COPY = 65535;

// True when `type` (upper case) is one of the eleven type keywords.
bool isResourceType(const std::string& type);

// Creates resource n = counter + 1 of type `type` owned by `ownerText`: defaults when
// `source` is 0, else a copy of resource `source` and, below it, of its subtree (copies
// numbered in depth-first order). Appends n to the owner's SUBS. Returns n.
uint16_t CreateResource(ClientConnection& connection, const std::string& type, const std::string& ownerText, uint16_t source);

// The MSG_DLG_ITEM messages of resource n and its subtree, depth-first pre-order; empty
// when the definition cannot be sent: an item longer than the buffer, a resource that
// lists itself among its own descendants, a tree deeper than MAX_RESOURCE_DEPTH or with
// more than MAX_DIALOG_ITEMS items.
std::optional<std::vector<Message>> dialogDefinition(uint16_t number);

// Sends a definition made by dialogDefinition, item by item. 1 when the connection has
// no transport (nothing of the tree is sent), else 0.
int SendDialogDefinition(ClientConnection& connection, const std::vector<Message>& items);

}  // namespace qv::rexx
