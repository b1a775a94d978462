// The three modal options dialogs (named pipe 1101, TCP/IP 1201, APPC 1301). Each
// starts from the texts of the record, returns what the user entered when OK closed
// it and nothing on Cancel; storing the values is the caller's (agent/config_options.h).
// Every control carries its id as object name ("1104"), so tests can find it. The TCP/IP
// dialog also edits the allow-list (label 1211, box 1212, one entry a line) and keeps
// itself open, with a message, while an entry is neither an address, a network nor a
// host name. F1 in each opens its section of the agent's help.
#pragma once
#include <optional>

#include "agent/config_options.h"

class QWidget;

namespace qv {

std::optional<NpipeOptions> runNpipeOptionsDialog(const NpipeOptions& initial, QWidget* parent);
std::optional<TcpipOptions> runTcpipOptionsDialog(const TcpipOptions& initial, QWidget* parent);
std::optional<AppcOptions> runAppcOptionsDialog(const AppcOptions& initial, QWidget* parent);

}  // namespace qv
