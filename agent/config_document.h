// ConfigDocument: the configuration as the running agent holds it: the record, the
// file it belongs to, and the dirty flag (set when an options dialog changed a value,
// cleared by a save and when the main window closes).
#pragma once
#include <string>

#include "agent/agent_config.h"
#include "agent/menu_state.h"

namespace qv {

struct ConfigDocument {
    std::string path = configFilePath();
    AgentConfig record = loadConfig(path);
    bool dirty = false;
};

// Reads the file again into the record (running flags cleared).
void reloadConfig(ConfigDocument& document);

// Writes the record with the running flags as they stand. On success the dirty flag
// is cleared; on failure nothing is shown and it stays set. A 900 Hz tone sounds
// either way. Returns true when the file was written.
bool saveConfigDocument(ConfigDocument& document, RunningServices running);

}  // namespace qv
