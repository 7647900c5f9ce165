#pragma once

// ScriptWatchdog: watches one script run at a time from a thread of its
// own and stops the run (through the interrupt callback) when it lasts past
// its time budget or the process grows past its memory budget, so that a
// page's endless loop or endless allocation cannot hang or exhaust the
// browser. The size is looked at every few milliseconds and once more when
// the run ends, so a run that grew past its budget between two looks (one
// large allocation) is reported too.
//
// Threads: Arm and Disarm are called by the thread that runs the scripts
// (the window's); the callback runs on the watchdog's thread, never after
// Disarm has returned. The thread starts at the first Arm and ends with the
// watchdog.

#include "Platform/Core/Mutex.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

class ScriptWatchdog {
public:
    enum class Verdict { kFinished, kOverTime, kOverMemory };

    // interrupt must be safe to call from another thread.
    explicit ScriptWatchdog(std::function<void()> interrupt);
    ~ScriptWatchdog();
    ScriptWatchdog(const ScriptWatchdog&) = delete;
    ScriptWatchdog& operator=(const ScriptWatchdog&) = delete;

    // A run starts: it may last timeMs and grow the process by memoryBytes
    // over its present size, which it returns (0 when unknown: then only
    // the time budget applies).
    size_t Arm(int timeMs, size_t memoryBytes);
    // The run is over: whether it was stopped or ended past a budget, and
    // why. A run past its memory budget is kOverMemory even when its time
    // ran out too. resident, when given, receives the size it ended at
    // (0 when unknown).
    Verdict Disarm(size_t* resident = nullptr);

    // The resident size of the process in bytes; 0 when unknown.
    static size_t ResidentBytes();
    // Has the allocator give the pages of freed blocks back to the system,
    // so that the resident size says what is still held.
    static void ReleaseFreedMemory();

private:
    void Loop();

    const std::function<void()> interrupt;
    Mutex lock;
    ConditionVariable wake;
    bool armed VN_GUARDED_BY(lock) = false;
    bool fired VN_GUARDED_BY(lock) = false;
    bool quit VN_GUARDED_BY(lock) = false;
    uint64_t run VN_GUARDED_BY(lock) = 0;   // counts the runs, so a late look at an old run changes nothing
    Verdict verdict VN_GUARDED_BY(lock) = Verdict::kFinished;
    std::chrono::steady_clock::time_point deadline VN_GUARDED_BY(lock);
    size_t memoryLimit VN_GUARDED_BY(lock) = 0;
    std::thread thread;   // started and joined by the scripts' thread alone
};
