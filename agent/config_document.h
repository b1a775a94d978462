// ConfigDocument: the configuration as the running agent holds it: the record and the
// TCP/IP allow-list, the files they belong to, and the dirty flag (set when an options
// dialog changed a value, cleared by a save and when the main window closes).
#pragma once
#include <string>
#include <vector>

#include "agent/agent_config.h"
#include "agent/allow_list.h"
#include "agent/menu_state.h"

namespace qv {

struct ConfigDocument {
    std::string path = configFilePath();
    AgentConfig record = loadConfig(path);
    std::string allowPath = allowListPath();
    std::vector<std::string> allowList = loadAllowList(allowPath);
    bool dirty = false;
};

// Reads the files again into the record (running flags cleared) and the allow-list.
void reloadConfig(ConfigDocument& document);

// Writes the record with the running flags as they stand, and the allow-list. When both
// were written the dirty flag is cleared; on failure nothing is shown and it stays set.
// A 900 Hz tone sounds either way. Returns true when both files were written.
bool saveConfigDocument(ConfigDocument& document, RunningServices running);

}  // namespace qv
