#include "UI/QuitSignals.h"

#include "Engine/Base/Trace.h"
#include "Platform/Core/Looper.h"
#include "UI/Velnor.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int pipeEnds[2] = {-1, -1};

void OnSignal(int)
{
    char byte = 1;
    // Async-signal-safe; a full pipe already holds a pending request.
    ssize_t ignored = write(pipeEnds[1], &byte, 1);
    (void)ignored;
}

}   // namespace

QuitSignals::QuitSignals(Velnor* a, int readEnd)
    : QObject(a), app(a), notifier(new QSocketNotifier(readEnd, QSocketNotifier::Read, this))
{
    connect(notifier, &QSocketNotifier::activated, this, [this, readEnd] {
        char buffer[16];
        while (read(readEnd, buffer, sizeof buffer) > 0) {
        }
        DiagErr("Velnor: quitting on a signal\n");
        app->PostMessage(B_QUIT_REQUESTED);
    });
}

bool QuitSignals::Install(Velnor* app)
{
    if (pipeEnds[0] >= 0)
        return true;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) {
        DiagPerror("QuitSignals::Install");
        return false;
    }
    new QuitSignals(app, pipeEnds[0]);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return true;
}
