// The conversation table and verb layer of this process, behind the C entry points of
// libqvappc.so: both kinds of entry work on the same conversations with this process's
// own node.
#pragma once
#include "appc/conversations.h"
#include "appc/verb_layer.h"

namespace qv::appc {

Conversations& processConversations();
VerbLayer& processVerbs();

}  // namespace qv::appc
