// The baseline of the editing benchmark: the messages of one editing transfer pushed
// through the message layer alone (one MessageSender, a MessageReader on another thread,
// over a Unix socket pair), with the records read from the file as the client reads them.
#pragma once
#include <cstdint>
#include <string>

namespace qv::bench {

struct BaselineRun {
    bool ok = false;
    double seconds = 0;
    uint64_t messages = 0;  // received, boundaries included
};

// MSG_EDIT_START, one MSG_EDIT_DATA per record of `path`, MSG_EDIT_END; timed until the
// receiver has MSG_EDIT_END.
BaselineRun loadBaseline(const std::string& path);

// MSG_SAVE_BEGIN, one MSG_SAVE_DATA per record of `path`, MSG_SAVE_END, and the
// receiver's MSG_SAVE_OK back; timed until the sender has the answer.
BaselineRun saveBaseline(const std::string& path);

}  // namespace qv::bench
