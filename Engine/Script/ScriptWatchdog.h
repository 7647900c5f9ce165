#pragma once

// ScriptWatchdog: watches one script run at a time from a thread of its
// own and stops the run (through the interrupt callback) when it lasts past
// its time budget or the process grows past its memory budget, so that a
// page's endless loop or endless allocation cannot hang or exhaust the
// browser.
//
// Threads: Arm and Disarm are called by the thread that runs the scripts
// (the window's); the callback runs on the watchdog's thread, never after
// Disarm has returned. The thread starts at the first Arm and ends with the
// watchdog.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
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
    // over its present size.
    void Arm(int timeMs, size_t memoryBytes);
    // The run is over: whether it was stopped, and why.
    Verdict Disarm();

    // The resident size of the process in bytes; 0 when unknown.
    static size_t ResidentBytes();

private:
    void Loop();

    std::function<void()> interrupt;
    std::mutex lock;
    std::condition_variable wake;
    bool armed = false;
    bool fired = false;
    bool quit = false;
    uint64_t run = 0;   // counts the runs, so a late look at an old run changes nothing
    Verdict verdict = Verdict::kFinished;
    std::chrono::steady_clock::time_point deadline;
    size_t memoryLimit = 0;
    std::thread thread;
};
