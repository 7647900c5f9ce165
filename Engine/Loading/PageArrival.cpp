/*
 * Carries a navigation's progress from the thread that fetches it to the one that shows it. The
 * static reports find their target through a thread-local pointer set by a Scope, and do nothing
 * when it is null. Reports and reads take the target's lock, so Read copies a consistent state.
 * Begin comes before a navigation's reports and End after them, since both drop the copied bytes.
 */
#include "Engine/Loading/PageArrival.h"

#include <algorithm>
#include <cstdio>

namespace {
thread_local PageArrival* current = nullptr;
}

void PageArrival::Begin(const char* url)
{
    MutexLocker locker(lock);
    // Look() below would reset the count to 0, so the next number is taken first. A reader that
    // remembers generation 4 and now reads 5 knows that its offsets into the body no longer hold.
    uint64_t generation = look.generation + 1;
    look = Look();
    look.url = url ? url : "";
    look.generation = generation;
    body.clear();
    body.shrink_to_fit();
}

void PageArrival::End()
{
    MutexLocker locker(lock);
    look.step = Step::kEnded;
    // The whole answer is the page's now: the copy goes.
    body.clear();
    body.shrink_to_fit();
    look.kept = 0;
}

PageArrival* PageArrival::OfThisThread() { return current; }

// Scopes nest: the earlier pointer is kept and put back by the destructor, so they must end in
// reverse order on the thread that made them.
PageArrival::Scope::Scope(PageArrival* arrival) : outer(current) { current = arrival; }

PageArrival::Scope::~Scope() { current = outer; }

void PageArrival::ReportStep(Step step, const char* host)
{
    PageArrival* a = OfThisThread();
    if (!a)
        return;
    MutexLocker locker(a->lock);
    a->look.step = step;
    a->look.host = host ? host : "";
}

void PageArrival::ReportHead(int32_t status, bool redirect, const char* mimeType, const char* charset,
    const std::string& disposition, int64_t expected)
{
    PageArrival* a = OfThisThread();
    if (!a)
        return;
    MutexLocker locker(a->lock);
    // A second head (a request sent again on a new connection) starts the
    // body over.
    a->body.clear();
    a->look.kept = 0;
    a->look.received = 0;
    a->look.step = Step::kReceiving;
    a->look.headKnown = true;
    a->look.status = status;
    a->look.redirect = redirect;
    a->look.download = false;
    a->look.mimeType = mimeType ? mimeType : "";
    a->look.charset = charset ? charset : "";
    a->look.disposition = disposition;
    a->look.expected = expected;
}

void PageArrival::ReportBody(const char* bytes, size_t length, int64_t wireBytes)
{
    PageArrival* a = OfThisThread();
    if (!a)
        return;
    MutexLocker locker(a->lock);
    // wireBytes is a running total, so it replaces the count. It is stored before the return
    // below, so progress still moves for downloads, redirects and a full copy.
    a->look.received = wireBytes;
    if (a->look.download || a->look.redirect || a->body.size() >= kKeptBytes)
        return;
    // The check above keeps this subtraction from wrapping: with 8388600 bytes kept, a block of
    // 100 adds only 8.
    size_t n = std::min(length, kKeptBytes - a->body.size());
    a->body.append(bytes, n);
    a->look.kept = a->body.size();
}

void PageArrival::ReportDownload()
{
    PageArrival* a = OfThisThread();
    if (!a)
        return;
    MutexLocker locker(a->lock);
    // ReportHead clears this flag, so this report has to follow the head; later blocks are then
    // counted but not copied.
    a->look.download = true;
    a->body.clear();
    a->body.shrink_to_fit();
    a->look.kept = 0;
}

PageArrival::Look PageArrival::Read() const
{
    MutexLocker locker(lock);
    return look;
}

size_t PageArrival::Bytes(size_t from, size_t max, std::string* out) const
{
    MutexLocker locker(lock);
    if (from >= body.size())
        return 0;
    size_t n = std::min(max, body.size() - from);
    out->append(body, from, n);
    return n;
}

std::string ByteCountText(int64_t bytes)
{
    char text[48];
    if (bytes == 1)
        return "1 byte";
    if (bytes < 1024)
        std::snprintf(text, sizeof text, "%lld bytes", static_cast<long long>(bytes));
    else if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%lld KB", static_cast<long long>((bytes + 512) / 1024));
    else
        std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / (1024.0 * 1024.0));
    return text;
}

std::string ArrivalText(const PageArrival::Look& look)
{
    switch (look.step) {
    case PageArrival::Step::kLookingUp: return "Looking up " + look.host + "\u2026";
    case PageArrival::Step::kConnecting: return "Connecting to " + look.host + "\u2026";
    case PageArrival::Step::kWaiting: return "Waiting for " + look.host + "\u2026";
    case PageArrival::Step::kReceiving:
        if (look.expected >= 0)
            return "Receiving: " + ByteCountText(look.received) + " of " + ByteCountText(look.expected);
        return "Receiving: " + ByteCountText(look.received);
    case PageArrival::Step::kNone:
    case PageArrival::Step::kEnded: break;
    }
    return "";
}
