/*
 * Turns one absolute steady-clock deadline into poll time-outs, recomputed before each poll so
 * that repeated waits share a single time budget.
 */
#include "Engine/Http/SocketWait.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <climits>

long long SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int MsUntil(long long deadlineMs)
{
    long long left = deadlineMs - SteadyMs();
    // Clamped before narrowing, since poll takes an int and waits forever on a negative one: 250
    // ms past the deadline gives 0, not -250.
    return left <= 0 ? 0 : left > INT_MAX ? INT_MAX : int(left);
}

int WaitSocket(int fd, short events, long long deadlineMs)
{
    for (;;) {
        // Past the deadline nothing more is taken, even bytes already here.
        int left = MsUntil(deadlineMs);
        if (left == 0)
            return 0;
        pollfd p {};
        p.fd = fd;
        p.events = events;
        int n = poll(&p, 1, left);
        if (n > 0)
            return 1;
        if (n == 0)
            return 0;
        // A signal restarts the wait with only the remainder: interrupted after 700 of 1000 ms, it
        // polls for 300.
        if (errno != EINTR)
            return -1;
    }
}
