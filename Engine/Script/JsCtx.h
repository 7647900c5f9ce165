#pragma once

// JsCtx: the script context of one document. It runs the page's inline
// scripts while the document is read and its "javascript:" links when they
// are clicked, in one interpreter whose globals last as long as the
// document. Scripts see two objects: document (write, writeln: text read
// next by the parser) and window (open: a new browser window; url).
//
// Limits keep a page from harming the browser. The runs of one page share
// a time budget and a memory budget for what their interpreter keeps, and
// each run has a time budget of its own: a run that would go past any of
// them is stopped (and parsing goes on). Once the page's runs have used
// its time, or their interpreter keeps its memory, the page's scripts are
// off: no later run starts (written scripts, links and event handlers
// alike), and past the memory budget the interpreter goes with all it
// held. No run lasts past the moment SetRunEnd names, nor starts after it.
// Text written by scripts nested too deep is dropped, as is what a page
// writes past its byte budget; windows open only for a click on a
// "javascript:" link, one per click, and a remote page cannot open a local
// file. Every refusal is one line on standard error; scripts turned off say
// so once more to the page's host (its status bar).
//
// The interpreter is made at the first run. Ownership: the formatter owns
// its context. Thread: the thread that reads and shows the document (the
// window's); a watchdog thread of its own stops runs that exceed a budget.

#include "Engine/Forward.h"

class ScriptHost;

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

class JsCtx {
public:
    // What started a run: the document being read, or a click on a link.
    enum class Origin { kParse, kClick };

    struct Limits {
        int timeMs = 1000;                            // one run
        int pageTimeMs = 5000;                        // all the runs of one page together
        // The growth of the process the page's runs may cause and keep:
        // what earlier runs kept (measured once their garbage is
        // collected) and what the present run adds.
        size_t memoryBytes = size_t(512) << 20;
        int writeDepth = 21;                          // text written by text written by ... scripts
        size_t writtenBytes = size_t(16) << 20;       // everything one document's scripts write
    };

    JsCtx();
    ~JsCtx();
    JsCtx(const JsCtx&) = delete;
    JsCtx& operator=(const JsCtx&) = delete;

    // What the scripts write into and open windows through: the document's
    // (not owned).
    bool Init(ScriptHost* host);
    // Runs code. depth: how many script writes deep the code itself was
    // read (0 for the document's own text). Failures are reported on
    // standard error, never returned.
    void Execute(const char* code, Origin origin = Origin::kParse, int depth = 0);
    void SetLimits(const Limits& l) { limits = l; }
    // The limits every context starts with; set before any is made (the
    // fuzzer shortens the time budget).
    static void SetDefaultLimits(const Limits& l);
    // No run of any context lasts past end, and none starts after it: a
    // headless run's time-out (by default there is no such moment). Any
    // thread.
    static void SetRunEnd(std::chrono::steady_clock::time_point end);
    // Whether the page's scripts have been turned off.
    bool IsOff() const { return off; }

    // Bridge side, for the script objects while a run goes on.
    // Whether length bytes may still be written now; says why not (once).
    bool MayWrite(size_t length);
    // Inserts bytes that MayWrite allowed into the document being read.
    void Write(const char* bytes, size_t length);
    // window.open of location, within the rules above.
    void Open(const std::string& location);

private:
    struct Runtime;
    bool StartRuntime();
    // What the run that just ended leaves to the page's budgets, and the
    // scripts turned off when they are spent.
    void Account(size_t base, size_t end, std::chrono::steady_clock::duration took);
    // The page's scripts run no more, for the reason given (one line).
    void TurnOff(const std::string& why);

    ScriptHost* host = nullptr;   // not owned
    std::unique_ptr<Runtime> runtime;
    Limits limits;
    // The run in progress.
    Origin origin = Origin::kParse;
    int depth = 0;
    int windowsOpened = 0;
    bool depthReported = false;
    // The whole document.
    size_t written = 0;
    bool budgetReported = false;
    std::chrono::steady_clock::duration spent{};   // by the page's runs
    size_t kept = 0;                               // bytes the page's runs grew the process by and left
    bool off = false;
};
