// One conversation table and one verb layer per process, made on first use.
#include "process_tables.h"

namespace qv::appc {

Conversations& processConversations() {
    static Conversations conversations;
    return conversations;
}

VerbLayer& processVerbs() {
    static VerbLayer verbs(processConversations());
    return verbs;
}

}  // namespace qv::appc
