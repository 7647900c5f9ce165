#include "Engine/Loading/ResourceGetter.h"

#include "Engine/Base/Trace.h"
#include "Engine/Loading/Cache.h"
#include "Engine/Loading/DownloadSpool.h"
#include "Engine/Loading/GetterReason.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/Url.h"

#include <chrono>
#include <memory>
#include <thread>

namespace {

// How long the worker waits for room in its window's queue before it gives
// the notice up (the window is then far behind or gone).
constexpr int kNotifyAttempts = 500;
constexpr auto kNotifyPause = std::chrono::milliseconds(10);

}   // namespace

ResourceGetter::ResourceGetter(BLooper* t) : BLooper("Http worker", kPriority, kQueueCapacity), target(t) {}

ResourceGetter::~ResourceGetter()
{
    // Join the thread before the object goes: MessageReceived must not run
    // on a half-destroyed worker, and an exchange in flight is abandoned
    // rather than waited for. Then the cache drops what it kept for it.
    AbortAllFetches();
    Quit();
    Cache::cache.ForgetResourceGetter(this);
}

void ResourceGetter::MessageReceived(BMessage* message)
{
    if (message->what != kMsgGetImage) {
        char code[5];
        FourCCMemoryOrder(message->what, code);
        DiagErr("Unknown message for ResourceGetter::MessageReceived %s\n", code);
        Cache::cache.DrainOverflow(this);
        return;
    }
    const char* text = nullptr;
    if (message->FindString("url", &text) != B_OK || !text) {
        Cache::cache.DrainOverflow(this);
        return;
    }
    DiagErr("ResourceGetter: got work : url %s\n", UrlWithoutPassword(text).c_str());
    TakeGetterReason();   // nothing left over from an earlier fetch
    {
        FetchAbort::Scope abortable(&abort);
        UrlQuery query;
        query.SetUrl(text);
        int32 method;
        if (message->FindInt32("method", &method) == B_OK && method >= kMethodGet && method <= kMethodPost) {
            query.method = method;
            const char* param = nullptr;
            for (int32 i = 0; message->FindString("param", i, &param) == B_OK; i++)
                query.AddParam(param);
            const char* type = nullptr;
            const void* body = nullptr;
            ssize_t length = 0;
            if (message->FindString("postType", &type) == B_OK && type
                && message->FindData("postBody", B_RAW_TYPE, &body, &length) == B_OK) {
                query.postType = type;
                query.postBody.assign(static_cast<const char*>(body), size_t(length));
            }
        }
        // A navigation's answer that is no page goes to the download folder
        // as it arrives.
        bool navigation = false;
        if (message->FindBool("navigation", &navigation) != B_OK)
            navigation = false;
        std::unique_ptr<DownloadSpool> spool;
        if (navigation) {
            Url named(&query, nullptr, Url::NoLookup{});
            spool = std::make_unique<DownloadSpool>(text, named.File(), target);
            arrival.Begin(text);
        }
        DownloadSpool::Scope spooled(spool.get());
        // A picture is fetched within what is left of its page's budget.
        int64 pictureLimit = 0;
        if (message->FindInt64("pictureLimit", &pictureLimit) != B_OK || pictureLimit < 0)
            pictureLimit = 0;
        const int64 allowed = pictureLimit > 0 ? pictures.Allow(text, pictureLimit) : 0;
        if (pictureLimit > 0 && allowed == 0) {
            SetGetterReason("The page's pictures have used their download budget");
        } else {
            PictureBudget::Scope limited(allowed);
            PageArrival::Scope followed(navigation ? &arrival : nullptr);
            Url url(&query, nullptr, false, false);
            Resource* r = url.GetDataNow();
            if (r && !r->Data() && !r->CachedFile() && r->downloadId == 0)
                DiagErr("ERROR ResourceGetter: url %s downloaded but no data\n", text);
            if (r && pictureLimit > 0)
                pictures.Charge(r->size);
        }
        if (navigation)
            arrival.End();
        else
            fetchesDone.fetch_add(1, std::memory_order_relaxed);
    }
    Cache::cache.FetchDone(text, this);
    if (target) {
        bool reformat = true;
        if (message->FindBool("reformat", &reformat) != B_OK)
            reformat = true;
        BMessage done(kMsgDownloaded);
        done.AddBool("reformat", reformat);
        done.AddString("url", text);
        std::string reason = TakeGetterReason();
        if (!reason.empty())
            done.AddString("reason", reason.c_str());
        // The window must hear of every download; wait for room in its queue
        // rather than drop the notice.
        status_t s = target->PostMessage(&done);
        for (int i = 0; s == B_WOULD_BLOCK && i < kNotifyAttempts; i++) {
            std::this_thread::sleep_for(kNotifyPause);
            s = target->PostMessage(&done);
        }
        if (s != B_OK)
            DiagErr("ResourceGetter: cannot notify download completed\n");
    } else {
        DiagErr("ResourceGetter: cannot notify download completed\n");
    }
    Cache::cache.DrainOverflow(this);
}
