// End signals turned into a call on the window thread through a socket pair.
#include "pm/end_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace qv {
namespace {

// The signal handler writes one byte to [1]; the window thread reads [0].
int signalSocket[2] = {-1, -1};

void onEndSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalSocket[1], &byte, 1);
}

}  // namespace

bool callOnEndSignals(std::function<void()> onEnd) {
    if (signalSocket[0] < 0 && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSocket) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
    auto* notifier = new QSocketNotifier(signalSocket[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [onEnd = std::move(onEnd)] {
        char bytes[16];
        while (read(signalSocket[0], bytes, sizeof bytes) > 0) {
        }
        onEnd();
    });
    return true;
}

}  // namespace qv
