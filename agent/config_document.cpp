// Loading and saving the running agent's configuration.
#include "config_document.h"

#include "agent/agent_messages.h"
#include "platform/tone.h"

namespace qv {

// Both parts are replaced from the files; the dirty flag is left as it was.
void reloadConfig(ConfigDocument& document) {
    document.record = loadConfig(document.path);
    document.allowList = loadAllowList(document.allowPath);
}

bool saveConfigDocument(ConfigDocument& document, RunningServices running) {
    // A copy carries the running flags, so the in-memory record keeps its own.
    AgentConfig written = document.record;
    written.npipeRunning = running.npipe ? 1 : 0;
    written.tcpipRunning = running.tcpip ? 1 : 0;
    written.appcRunning = running.appc ? 1 : 0;
    // The allow-list is not written when writing the record failed.
    const bool saved = saveConfig(document.path, written).ok() && saveAllowList(document.allowPath, document.allowList).ok();
    if (saved) document.dirty = false;
    tone(SAVE_TONE_HZ, TONE_MS);
    return saved;
}

}  // namespace qv
