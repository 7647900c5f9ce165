#pragma once

// The download worker: a looper thread ("Http worker", priority 10, queue
// of 100) owned by each frame. It fetches the URLs the cache posts to it
// ('GIMG') synchronously on its own thread, leaving the result in the cache,
// and tells its window ('ULDD') that a download has ended.
//
// 'GIMG' fields: string "url", bool "reformat"; for a form request also
// int32 "method" (2 GET from a form, 3 POST) and the form parameters as
// repeated strings "param", from which the worker rebuilds the request;
// int64 "pictureLimit" for a page's picture (UrlQuery::pictureLimit), whose
// download the page's PictureBudget bounds;
// bool "navigation" for a frame's navigation, whose answer, when it is no
// page, is saved to the download folder as it arrives (DownloadSpool), the
// window told of its progress (kMsgDownloadProgress). A download holds the
// worker until it ends: the window's next requests wait behind it, and
// Stop (AbortFetch) abandons it. A navigation reports how far it has come
// to the worker's PageArrival, which its window reads.
// 'ULDD' fields: bool "reformat", copied from the request (true when it had
// none); string "url", the URL text fetched; string "reason", why the fetch
// failed, when it did.
//
// Thread: MessageReceived runs on the worker's own thread; the owner starts
// it (Run) and stops it (Quit, or destruction, which joins the thread and
// then tells the cache to forget the worker). AbortFetch and AbortAllFetches
// may be called from any thread.

#include "Engine/Loading/FetchAbort.h"
#include "Engine/Loading/PageArrival.h"
#include "Engine/Loading/PictureBudget.h"
#include "Platform/Core/Looper.h"

#include <atomic>

constexpr uint32 kMsgGetImage = FourCC("GIMG");
constexpr uint32 kMsgDownloaded = FourCC("ULDD");

class ResourceGetter : public BLooper {
public:
    static constexpr int32 kPriority = 10;
    static constexpr int32 kQueueCapacity = 100;

    explicit ResourceGetter(BLooper* target);   // target not owned
    ~ResourceGetter() override;
    void MessageReceived(BMessage* message) override;

    BLooper* Target() const { return target; }

    // Abandons the exchange in flight at once (its socket is shut down), so
    // the worker is free for the next request (Stop).
    void AbortFetch() { abort.Abort(); }
    // The same for the exchange in flight and every later one: the worker
    // is about to be stopped, and must not wait out a silent server first.
    void AbortAllFetches() { abort.AbortAll(); }
    // The window shows another page: its pictures get a whole budget
    // (PictureBudget). Any thread.
    void NewPage() { pictures.NewPage(); }

    // How far the navigation the worker fetches (or fetched last) has
    // come; read from any thread.
    const PageArrival& Arrival() const { return arrival; }
    // How many fetches other than navigations (pictures, style sheets) the
    // worker has finished since it started; read from any thread.
    int32 FetchesDone() const { return fetchesDone.load(std::memory_order_relaxed); }

private:
    BLooper* target;   // not owned
    FetchAbort abort;
    PictureBudget pictures;
    PageArrival arrival;
    std::atomic<int32> fetchesDone{0};
};
