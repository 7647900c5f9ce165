#include "Engine/Script/ScriptWatchdog.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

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
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr)
        return 0;
    unsigned long total = 0;
    unsigned long resident = 0;
    int n = std::fscanf(f, "%lu %lu", &total, &resident);
    std::fclose(f);
    if (n != 2)
        return 0;
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

void ScriptWatchdog::Arm(int timeMs, size_t memoryBytes)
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
        memoryLimit = base > 0 ? base + memoryBytes : SIZE_MAX;
        if (!thread.joinable())
            thread = std::thread(&ScriptWatchdog::Loop, this);
    }
    wake.NotifyAll();
}

ScriptWatchdog::Verdict ScriptWatchdog::Disarm()
{
    MutexLocker l(lock);
    armed = false;
    return verdict;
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
