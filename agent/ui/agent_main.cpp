// qvagent: the workstation agent. Start-up in order: the shared heap (a stale one of
// an agent that died is replaced), the configuration, the session counters, the
// service thread, the main window with its AutoStart requests; at the end the service
// thread and its listeners stop and the heap is released, while qvconn processes
// already started keep running. REXX programs load the function package themselves
// (RxFuncAdd + QvLoadFuncs), so nothing is registered system-wide here.
//
// SIGTERM, SIGINT and SIGHUP end it the same clean way, without questions.
//
// $QUORVANE_CONN_PROGRAM names the program that takes each connection (a path, or a
// name beside qvagent); without it that is "qvconn" beside qvagent.
//
// APPC is available when libqvappc.so loads at start-up ($QUORVANE_APPC_LIBRARY, else
// beside qvagent, else by name). The agent's transaction program is the one
// $QUORVANE_APPC_TP names, QUORVANE unless set; the node the APPC service needs is
// qvappcd beside qvagent, started when none answers and ended with the agent.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "agent/agent_messages.h"
#include "agent/agent_runtime.h"
#include "agent/appc_listener.h"
#include "agent/config_document.h"
#include "agent/service_thread.h"
#include "agent/ui/main_window.h"
#include "pm/desktop_beep.h"
#include "pm/end_signals.h"
#include "pm/help_window.h"
#include "pm/message_box.h"
#include "pm/message_box_style.h"

namespace {

constexpr int EXIT_INIT_FAILED = 1;

std::string connProgram() {
    const char* chosen = std::getenv("QUORVANE_CONN_PROGRAM");
    return chosen != nullptr && *chosen != '\0' ? chosen : qv::CONN_PROGRAM_NAME;
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread exists: the environment is not changed once threads run.
    qv::nameAgentProgram();
    QApplication application(argc, argv);
    qv::installDesktopBeep();
    qv::setHelpTitle(QString::fromLatin1(qv::AGENT_HELP_TITLE));
    if (!qv::callOnEndSignals([] { QCoreApplication::quit(); }))
        std::fprintf(stderr, "qvagent: end signals will not release the shared heap\n");

    qv::AgentRuntime runtime;
    qv::Status why;
    if (const int failed = runtime.createHeap(&why); failed != 0) {
        std::fprintf(stderr, "qvagent: %s\n", why.message.c_str());
        return failed;
    }
    qv::ConfigDocument config;
    if (const int failed = runtime.allocateCounters(&why); failed != 0) {
        std::fprintf(stderr, "qvagent: %s\n", why.message.c_str());
        return failed;
    }

    qv::appc::AppcModule appcLibrary;
    qv::AppcSetup appc;
    if (qv::loadAppcLibrary(appcLibrary)) appc.entries = &appcLibrary.entries();

    const qv::NotificationGatePtr notifications = qv::makeWindowNotifications();
    qv::HandoffContext handoff;
    handoff.heap = &runtime.heap();
    handoff.countersOffset = runtime.countersOffset();
    handoff.connProgram = connProgram();
    handoff.notifications = notifications;
    qv::ServiceThread services(std::move(handoff), {}, std::move(appc));
    if (!services.start().ok()) {
        QApplication::beep();
        qv::showMessageBox(QString::fromLatin1(qv::MSG_INIT_FAILED_TEXT), QString(), qv::MB_OK | qv::MB_ICONHAND);
        return EXIT_INIT_FAILED;
    }

    qv::MainWindow window(runtime, services, config);
    window.start();
    application.exec();

    notifications->close();
    services.close();
    return 0;
}
