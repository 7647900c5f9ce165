#pragma once

// PictureBudget: what the pictures of the page a window shows may bring
// over the network, in flight and held: 256 MiB for the page (besides the
// budget of their decoded pixels, PagePictures). Each picture's download
// stops at its own limit (the largest picture its decoder takes) or at what
// is left of the page's budget, whichever is less; once the budget is
// spent, the page's further pictures are not fetched, and one line on
// standard error says so for the page.
//
// Each download worker has one for the page its window shows; the window
// starts it afresh (NewPage) whenever it shows another page.
//
// Threads: NewPage from any thread; Allow and Charge on the worker's own.
// Scope sets the body limit of the calling thread's fetches, which the
// HTTP client reads (LimitOfThisThread).

#include <atomic>
#include <cstdint>

class PictureBudget {
public:
    static constexpr int64_t kPageBytes = 256LL * 1024 * 1024;

    explicit PictureBudget(int64_t pageBytes = kPageBytes) : pageBytes(pageBytes) {}

    // The window shows another page: its pictures start with the whole budget.
    void NewPage() { generation.fetch_add(1, std::memory_order_relaxed); }
    // The most bytes the download of the picture url may bring, at most
    // limit (the picture's own); 0 when the page's budget is spent (the
    // first such answer for a page writes its line).
    int64_t Allow(const char* url, int64_t limit);
    // A picture's download brought (and the page holds) bytes.
    void Charge(int64_t bytes);
    // Bytes the page's pictures brought so far.
    int64_t Used();

    // While it lives, the bodies the calling thread fetches stop at limit
    // bytes (0: the client's own cap only).
    class Scope {
    public:
        explicit Scope(int64_t limit);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        int64_t outer;
    };
    // The calling thread's body limit, 0 when none.
    static int64_t LimitOfThisThread();

private:
    // Starts the count again when the window has shown another page.
    void Follow();

    const int64_t pageBytes;
    std::atomic<uint32_t> generation{0};
    // The worker's own.
    uint32_t seen = 0;
    int64_t used = 0;
    bool told = false;
};
