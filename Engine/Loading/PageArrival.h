#pragma once

// PageArrival: what a frame's navigation has reached while its answer is
// on its way, shared by the download worker that fetches it and the window
// that shows it. The worker says which step the exchange is at (looking the
// host up, connecting, waiting for the answer, receiving it), how many body
// bytes came of how many announced, and keeps a copy of the first body
// bytes of an answer that may be a page (up to kKeptBytes), so that the
// window can draw the page as far as it came before the last byte.
//
// One per download worker; the worker starts it afresh for each navigation
// it fetches (Begin) and makes it the thread's own while it fetches
// (Scope), so the HTTP client reports to it without knowing the frame.
//
// Threads: written by the worker, read by the window; every member is
// guarded by the lock.

#include "Platform/Core/Mutex.h"

#include <cstddef>
#include <cstdint>
#include <string>

class PageArrival {
public:
    // Body bytes beyond this many are counted but not copied: a partial
    // page past it waits for the whole answer.
    static constexpr size_t kKeptBytes = 8 * 1024 * 1024;

    enum class Step { kNone, kLookingUp, kConnecting, kWaiting, kReceiving, kEnded };

    // What the window reads.
    struct Look {
        std::string url;          // the navigation's location ("" when none)
        uint64_t generation = 0;  // moves with each Begin
        Step step = Step::kNone;
        std::string host;         // the host of the step
        int64_t received = 0;     // body bytes that came over the wire
        int64_t expected = -1;    // announced body bytes, -1 unknown
        bool headKnown = false;   // the answer's head is read
        int32_t status = 0;       // its status code
        bool redirect = false;    // it names another location
        bool download = false;    // it goes to the download folder
        std::string mimeType;
        std::string charset;
        std::string disposition;
        size_t kept = 0;          // body bytes copied (Bytes)
    };

    // A new navigation to url: every earlier record is dropped.
    void Begin(const char* url);
    // The navigation's exchange has ended (whatever came of it).
    void End();

    // The worker's reports on the exchange of the calling thread's
    // navigation, if any; nothing happens on a thread that fetches none.
    static void ReportStep(Step step, const char* host);
    static void ReportHead(int32_t status, bool redirect, const char* mimeType, const char* charset,
        const std::string& disposition, int64_t expected);
    static void ReportBody(const char* bytes, size_t length, int64_t wireBytes);
    // The answer goes to a download: the bytes kept are dropped.
    static void ReportDownload();

    Look Read() const;
    // Up to max body bytes from offset from, appended to out; how many.
    size_t Bytes(size_t from, size_t max, std::string* out) const;

    // While it lives the calling thread's navigation reports to arrival
    // (null: none).
    class Scope {
    public:
        explicit Scope(PageArrival* arrival);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        PageArrival* outer;
    };

private:
    static PageArrival* OfThisThread();

    mutable Mutex lock;
    Look look VN_GUARDED_BY(lock);
    std::string body VN_GUARDED_BY(lock);
};

// The status bar's words for what arrival has reached: "Connecting to
// host…", "Receiving: 120 KB of 2.1 MB"; empty when there is nothing to
// say.
std::string ArrivalText(const PageArrival::Look& look);
// 1536 bytes as "1.5 KB", 2202009 as "2.1 MB".
std::string ByteCountText(int64_t bytes);
