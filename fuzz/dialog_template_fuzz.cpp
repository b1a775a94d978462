// Fuzz target: the dialog builder, the template reader and the Qt dialog made from the
// template (offscreen).
//
// Input: one control byte, then either item definitions or template bytes. Bit 1 of the
// control byte set: the rest is a dialog template as the window layer receives it.
// Clear: the rest is a series of MSG_DLG_ITEM payloads, each ended by a NUL byte (the
// receiver's spare NUL), which the builder turns into a template. Bit 0 makes the
// dialog constrained: held in a frame inside a window, as qvconn's Constrain option does.
//
// A template the builder accepted must read back and make a dialog.
#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <vector>

#include "conn/dialog_builder.h"
#include "fuzz_target.h"
#include "pm/dialog_template.h"
#include "pm/template_dialog.h"

namespace {

// Feeds the NUL-ended pieces to the builder; an unended last piece counts too.
qv::FinishedDialog buildFromItems(const uint8_t* items, size_t size, bool constrained) {
    qv::DialogTemplateBuilder builder;
    builder.begin();
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && items[end] != 0) ++end;
        std::vector<uint8_t> payload(items + start, items + end);
        payload.push_back(0);
        builder.addItem(payload.data(), payload.size(), constrained);
        start = end + 1;
    }
    return builder.finish();
}

// Makes the dialog and lets it go again, with everything Qt deferred.
bool makeDialog(const std::vector<uint8_t>& bytes, bool constrained) {
    qv::Status status;
    bool made = false;
    if (constrained) {
        QWidget holder;  // owns the frame and the dialog in it
        holder.resize(640, 480);
        made = qv::createDialogFromTemplate(bytes, &holder, true, status) != nullptr;
    } else {
        const std::unique_ptr<qv::TemplateDialog> dialog(qv::createDialogFromTemplate(bytes, nullptr, false, status));
        made = dialog != nullptr;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::useScratchDirectories();  // the builder writes menu.dmp into the runtime directory
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "dialog_template_fuzz";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: Qt's own statics may be gone before a static
    // application would be destroyed.
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool constrained = data[0] & 0x01;
    const bool rawTemplate = data[0] & 0x02;
    if (rawTemplate) {
        makeDialog(std::vector<uint8_t>(data + 1, data + size), constrained);
        return 0;
    }
    const qv::FinishedDialog done = buildFromItems(data + 1, size - 1, constrained);
    if (done.templateBytes.empty()) return 0;
    qv::DialogTemplate parsed;
    if (!qv::readDialogTemplate(done.templateBytes, parsed).ok()) qvfuzz::fail("a built template does not read back");
    if (parsed.items.front().id != done.dialogId) qvfuzz::fail("the built dialog's id differs from its template's");
    if (!makeDialog(done.templateBytes, constrained)) qvfuzz::fail("a built template makes no dialog");
    return 0;
}
