#include "Engine/Script/ScriptWatchdog.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers' allocator interface (GCC ships no header for it).
extern "C" void __sanitizer_purge_allocator();
#endif

namespace {

// How often the size of the process is looked at during a run.
constexpr auto kPollPeriod = std::chrono::milliseconds(10);

}   // namespace

ScriptWatchdog::ScriptWatchdog(std::function<void()> i) : interrupt(std::move(i)) {}

ScriptWatchdog::~ScriptWatchdog()
{
    {
        MutexLocker l(lock);
        quit = true;
    }
    wake.NotifyAll();
    if (thread.joinable())
        thread.join();
}

size_t ScriptWatchdog::ResidentBytes()
{
    // Read twice for every run: a plain read, no stream.
    int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128];
    ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    text[n] = '\0';
    unsigned long total = 0;
    unsigned long resident = 0;
    if (std::sscanf(text, "%lu %lu", &total, &resident) != 2)
        return 0;
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

void ScriptWatchdog::ReleaseFreedMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator holds freed blocks in its quarantine, and
    // their pages, until it is purged.
    __sanitizer_purge_allocator();
#else
    malloc_trim(0);
#endif
}

size_t ScriptWatchdog::Arm(int timeMs, size_t memoryBytes)
{
    size_t base = ResidentBytes();
    {
        MutexLocker l(lock);
        armed = true;
        fired = false;
        run++;
        verdict = Verdict::kFinished;
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeMs);
        // Without a size to start from, only the time budget applies.
        memoryLimit = base > 0 && memoryBytes < SIZE_MAX - base ? base + memoryBytes : SIZE_MAX;
        if (!thread.joinable())
            thread = std::thread(&ScriptWatchdog::Loop, this);
    }
    wake.NotifyAll();
    return base;
}

ScriptWatchdog::Verdict ScriptWatchdog::Disarm(size_t* resident)
{
    Verdict v;
    size_t limit;
    {
        MutexLocker l(lock);
        armed = false;
        v = verdict;
        limit = memoryLimit;
    }
    // The last look: the watchdog no longer fires for this run.
    size_t size = ResidentBytes();
    if (resident != nullptr)
        *resident = size;
    if (size > limit)
        v = Verdict::kOverMemory;
    return v;
}

void ScriptWatchdog::Loop()
{
    MutexLocker l(lock);
    while (!quit) {
        if (!armed || fired) {
            wake.Wait(lock);
            continue;
        }
        const uint64_t watched = run;
        auto next = std::min(deadline, std::chrono::steady_clock::now() + kPollPeriod);
        // Until then, unless the run ends or another one starts first.
        while (!quit && armed && run == watched && wake.WaitUntil(lock, next)) {
        }
        if (quit || !armed || run != watched)
            continue;
        if (std::chrono::steady_clock::now() >= deadline) {
            verdict = Verdict::kOverTime;
            fired = true;
            interrupt();
            continue;
        }
        l.Unlock();
        size_t size = ResidentBytes();
        l.Lock();
        // The run may have ended while the size was read.
        if (armed && !fired && run == watched && size > memoryLimit) {
            verdict = Verdict::kOverMemory;
            fired = true;
            interrupt();
        }
    }
}
