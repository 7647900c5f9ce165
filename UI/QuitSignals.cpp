#include "UI/QuitSignals.h"

#include "Engine/Base/Trace.h"
#include "Engine/Loading/FetchAbort.h"
#include "Platform/Core/Looper.h"
#include "UI/Velnor.h"

#include <cerrno>
#include <csignal>
#include <mutex>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// How long the quit path has after a signal before the process ends anyway.
constexpr int kGraceMs = 800;

int pipeEnds[2] = {-1, -1};

// The application to ask, null once it is gone (guarded by appLock).
std::mutex appLock;
Velnor* application = nullptr;

void OnSignal(int signal)
{
    char byte = char(signal);
    // Async-signal-safe; a full pipe already holds a pending request.
    ssize_t ignored = write(pipeEnds[1], &byte, 1);
    (void)ignored;
}

// The signal thread: waits for the first signal, lets go of every network
// exchange, asks the application to quit, and ends the process itself when
// that takes longer than kGraceMs or a second signal comes.
void Watch()
{
    char signal = 0;
    ssize_t n;
    do {
        n = read(pipeEnds[0], &signal, 1);
    } while (n < 0 && errno == EINTR);
    if (n != 1)
        return;
    DiagErr("Velnor: quitting on a signal\n");
    FetchAbort::AbortEverything();
    {
        std::lock_guard<std::mutex> guard(appLock);
        if (application)
            application->PostMessage(B_QUIT_REQUESTED);
    }
    pollfd p {};
    p.fd = pipeEnds[0];
    p.events = POLLIN;
    int again;
    do {
        again = poll(&p, 1, kGraceMs);
    } while (again < 0 && errno == EINTR);
    DiagErr("Velnor: %s: ending now\n", again > 0 ? "a second signal" : "the quit did not end in time");
    _exit(128 + static_cast<unsigned char>(signal));
}

}   // namespace

bool QuitSignals::Install(Velnor* app)
{
    {
        std::lock_guard<std::mutex> guard(appLock);
        application = app;
    }
    if (pipeEnds[0] >= 0)
        return true;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0) {
        DiagPerror("QuitSignals::Install");
        return false;
    }
    // The handler never blocks; the signal thread waits on its end.
    fcntl(pipeEnds[1], F_SETFL, fcntl(pipeEnds[1], F_GETFL, 0) | O_NONBLOCK);
    // The thread lives as long as the process; it holds nothing to clean up.
    std::thread(Watch).detach();
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return true;
}

void QuitSignals::Forget(Velnor* app)
{
    std::lock_guard<std::mutex> guard(appLock);
    if (application == app)
        application = nullptr;
}
