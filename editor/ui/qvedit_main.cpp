// qvedit: the record editor program. Parses the command line, loads the named file or
// pipe under the load window (or makes an empty Untitled document), then runs the
// editor window until it is closed. Its help is compiled in (pm/help_window.h); a build
// without the pages reports the missing help with its low tone and runs without help.
#include <QApplication>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "editor/command_line.h"
#include "editor/document_file.h"
#include "platform/save_outcome.h"
#include "editor/ui/editor_messages.h"
#include "editor/ui/editor_window.h"
#include "editor/ui/progress_windows.h"
#include "editor/ui/saved_modes.h"
#include "editor/ui/saved_options.h"
#include "pm/desktop_beep.h"
#include "pm/help_window.h"
#include "pm/window_messages.h"
#include "platform/tone.h"

namespace {

// Help that is missing is reported with this tone.
constexpr int NO_HELP_HZ = 100;
constexpr int NO_HELP_MS = 500;

}  // namespace

int main(int argc, char** argv) {
    // Every word after the program name is qvedit's own: Qt sees only the program name,
    // so that a title or file word such as "-reverse" or "-style" is not taken as one
    // of Qt's options (and removed).
    char programName[] = "qvedit";
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 ? argv[0] : programName, nullptr};
    QApplication application(qtArgc, qtArgv);
    qv::installDesktopBeep();
    qv::setHelpTitle(QString::fromLatin1(qv::EDITOR_HELP_TITLE));

    const std::vector<std::string> words = argc > 1 ? std::vector<std::string>(argv + 1, argv + argc)
                                                    : std::vector<std::string>();
    const qv::CommandLine commandLine = qv::parseCommandLine(words);
    if (!commandLine.ok()) {
        std::fprintf(stderr, "qvedit: %s\n", commandLine.error.c_str());
        return 2;
    }
    qv::EditorSession session;
    session.document = std::make_unique<qv::Document>(commandLine.fileName ? qv::poolSizeForName(*commandLine.fileName)
                                                                           : qv::POOL_SIZE_NEW);
    qv::applyCommandLine(commandLine, *session.document);
    if (session.document->has(qv::DocFlags::Ebcdic)) session.display.translation = qv::Translation::Ebcdic;
    qv::loadSavedModes(session.display);
    if (commandLine.ebcdicPage) session.display.ebcdicPage = *commandLine.ebcdicPage;  // over the saved page
    qv::loadSavedOptions(session.display);

    // In pipe mode the connection program tells the editor how each save went.
    std::unique_ptr<qv::SaveOutcomeListener> outcomes;
    if (commandLine.pipeMode) {
        outcomes = std::make_unique<qv::SaveOutcomeListener>();
        const qv::Status served = outcomes->open(*commandLine.fileName);
        if (served.ok()) {
            outcomes->start([](uint32_t message, uint32_t saveNumber) {
                qv::postWindowMessage(qv::MAIN_WINDOW_NAME, qv::WindowMessage{message, saveNumber, 0, {}, {}});
            });
        } else {
            std::fprintf(stderr, "qvedit: save outcomes cannot arrive: %s\n", served.message.c_str());
            outcomes.reset();
        }
    }

    // The load window may close before the editor window exists.
    QApplication::setQuitOnLastWindowClosed(false);
    if (commandLine.fileName) {
        qv::runLoadWindow(session, [&session] { session.display.hexView = true; }, nullptr);
    } else if (session.document->has(qv::DocFlags::NoNew)) {
        return 0;
    } else {
        session.document->fileName = qv::takeUntitledName();
        if (!qv::createEmpty(*session.document, session.view)) {
            std::fprintf(stderr, "qvedit: no memory for an empty document\n");
            return 1;
        }
    }

    int status = 0;
    {
        qv::EditorWindow window(session);
        window.keepSaveOutcomes(std::move(outcomes));
        window.show();
        if (!qv::helpAvailable()) qv::tone(NO_HELP_HZ, NO_HELP_MS);
        QApplication::setQuitOnLastWindowClosed(true);
        status = application.exec();
    }
    qv::closeDocument(*session.document);
    return status;
}
