/*
 * Keeps a line for each address, chained in a list and found through an index, and moves it
 * between pending, in memory, on disk and expired. Retrieve answers from a usable line; otherwise
 * it marks the line pending and posts a request to the download worker, or runs the protocol's
 * getter in the calling thread. An answer, a 304 or a failure ends the pending state, and
 * requesters that waited meanwhile get their turn. Methods named Locked run with lock held; where
 * both locks are needed, postLock is taken before lock. A dropped resource that another thread was
 * last handed is retired instead of released at once.
 */
#include "Engine/Loading/Cache.h"

#include "Engine/Base/Chars.h"
#include "Engine/Base/Trace.h"
#include "Engine/Loading/CacheFolder.h"
#include "Engine/Loading/Freshness.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/ResourceGetter.h"
#include "Engine/Loading/Url.h"
#include "Platform/Core/Message.h"
#include "Platform/Core/Path.h"
#include "Prefs/Model/Pref.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

// The destructor runs Shutdown at exit; that does nothing when Shutdown was already called.
Cache Cache::cache;

// ---- cacheLine

bool Cache::cacheLine::IsValid() const { return IsValidAt(std::time(nullptr)); }

// The scope operator picks the free IsFresh, which judges a whole resource, over the member of
// that name, which is given only dates.
bool Cache::cacheLine::IsValidAt(time_t now) const
{
    // A body cut short answers only the navigation that fetched it, and so
    // does a download, whose body went to the download folder.
    return resource && resource->complete && resource->downloadId == 0 && ::IsFresh(*resource, now);
}

bool Cache::IsFresh(time_t date, time_t expires, time_t lastModified, time_t now)
{
    return HeuristicFresh(date, expires, lastModified, now);
}

// Deletes the cache file of a resource read from the log, when it lies
// inside the cache folder.
static void DeleteCacheFile(Resource* resource, const Cache* owner, const std::string& realFolder)
{
    const char* file = resource->CachedFile();
    struct stat st;
    // A missing file needs no report, and a directory or device is left alone.
    if (!file || stat(file, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    // The path was read from the log and could name any file on the disk. Without an owner there
    // is no folder to compare it with, so the file stays.
    if (!owner || !InsideCacheFolder(file, realFolder))
        DiagErr("Cache: not removing %s: outside the cache folder\n", file);
    else if (std::remove(file) == 0)
        DiagOut("Cache: removed %s\n", file);
    else
        DiagErr("Cache: could not remove %s : %s\n", file, std::strerror(errno));
}

// Leaves the line expired, so that MarkPendingLocked can start a new fetch for it. Pending and
// expired lines are not touched, nor is a copy in stale. When the line has an owner, the caller
// must hold the owner's lock, because RetireLocked reads the hand-outs.
void Cache::cacheLine::Remove() VN_NO_THREAD_SAFETY_ANALYSIS
{
    if (state != kOnDisk && state != kInMemory)
        return;
    // Must come before the resource is let go, since the file's path is read from it.
    if (state == kOnDisk && resource)
        DeleteCacheFile(resource, owner, owner ? owner->realFolder : std::string());
    if (resource) {
        if (owner)
            const_cast<Cache*>(owner)->RetireLocked(resource);
        else
            resource->Release();
    }
    resource = nullptr;
    state = kExpired;
    putBack = false;
}

// Parks the resource and its state in stale and staleState and makes the line expired, ready to be
// fetched. ReviveLocked or EndPendingLocked brings the copy back, StoreLocked drops it for a new
// one. A copy not worth asking about, or a second one while stale is taken, is removed instead.
void Cache::SetAsideLocked(cacheLine* line)
{
    // Only a whole answer of the server's is worth asking about again; a
    // redirect or an error page goes.
    Resource* r = line->resource;
    if (!r || line->stale || !r->complete || !r->ok || r->downloadId != 0
        || (line->state != kOnDisk && line->state != kInMemory)) {
        line->Remove();
        return;
    }
    line->stale = r;
    line->staleState = line->state;
    line->resource = nullptr;
    line->state = kExpired;
    line->putBack = false;
}

// The server answered 304: the parked copy returns with the dates of that answer. line->stale must
// be set. Setting checked lets the once-per-session preference use the copy without asking again.
Resource* Cache::ReviveLocked(cacheLine* line, const Resource* notModified)
{
    Resource* r = line->stale;
    RefreshFrom(r, *notModified);
    line->stale = nullptr;
    line->resource = r;
    line->state = line->staleState;
    line->checked = true;
    line->putBack = false;
    TouchLocked(line);
    return r;
}

// Ends a fetch that brought nothing. Without a parked copy the line becomes expired, so the next
// request fetches anew. With one, the copy returns marked putBack, so that UsableLocked does not
// take it for something that has just arrived.
void Cache::EndPendingLocked(cacheLine* line)
{
    if (!line->stale) {
        line->state = kExpired;
        return;
    }
    line->resource = line->stale;
    line->state = line->staleState;
    line->stale = nullptr;
    line->putBack = true;
}

// Does nothing when no copy is parked. The file is deleted first, while the resource still holds
// its path.
void Cache::DropStaleLocked(cacheLine* line)
{
    Resource* r = line->stale;
    if (!r)
        return;
    line->stale = nullptr;
    if (line->staleState == kOnDisk)
        DeleteCacheFile(r, this, realFolder);
    RetireLocked(r);
}

// ---- Cache

Cache::Cache() = default;

Cache::~Cache()
{
    Shutdown();
    // Lines added after Shutdown (nothing should fetch by then) are freed
    // without being written.
    cacheLine* rest;
    // Swapped out under the lock and released after it, so no resource is released here while the
    // lock is held.
    std::vector<Resource*> held;
    {
        MutexLocker locker(lock);
        rest = lines;
        lines = nullptr;
        index.clear();
        held.swap(retired);
        handOuts.clear();
    }
    FreeLines(rest);
    for (Resource* r : held)
        r->Release();
}

// Each thread has at most one entry, the resource it was handed last. A new hand-out replaces it,
// and a null one clears it, which ends the thread's claim on the earlier resource.
void Cache::HandOutLocked(Resource* r)
{
    const std::thread::id self = std::this_thread::get_id();
    for (HandOut& h : handOuts)
        if (h.thread == self) {
            h.resource = r;
            return;
        }
    if (r)
        handOuts.push_back(HandOut{self, r});
}

// Gives up the cache's hold on r. Example: thread A was handed r, then thread B stores a new
// answer for the same address. r goes to retired, and is released by a ReleaseRetiredLocked that
// runs after A's entry has changed. The calling thread's own entry does not delay the release.
void Cache::RetireLocked(Resource* r)
{
    const std::thread::id self = std::this_thread::get_id();
    for (const HandOut& h : handOuts)
        if (h.resource == r && h.thread != self) {
            retired.push_back(r);
            return;
        }
    r->Release();
}

// Runs at the start of Find, AddResource, Retrieve and ClearAll. A thread that calls one of these
// is taken to be done with what it was handed before, so its own entry is ignored here.
void Cache::ReleaseRetiredLocked()
{
    if (retired.empty())
        return;
    const std::thread::id self = std::this_thread::get_id();
    for (auto it = retired.begin(); it != retired.end();) {
        bool awaited = false;
        for (const HandOut& h : handOuts)
            if (h.resource == *it && h.thread != self)
                awaited = true;
        if (awaited) {
            ++it;
        } else {
            (*it)->Release();
            it = retired.erase(it);
        }
    }
}

// The list must already be detached from lines and from the index, whose keys point into the
// lines' url strings. Cache files stay on disk.
void Cache::FreeLines(cacheLine* list)
{
    while (list) {
        cacheLine* l = list;
        list = l->next;
        if (l->resource)
            l->resource->Release();
        if (l->stale)
            l->stale->Release();
        delete l;
    }
}

void Cache::SetResourceGetter(ResourceGetter* g)
{
    MutexLocker locker(lock);
    getter = g;
}

// Takes g out of the cache before it goes away: its overflowing requests, its places among the
// waiters and the lines pending for it. Such a line passes to its next waiter, or its pending
// state ends.
void Cache::ForgetResourceGetter(ResourceGetter* g)
{
    if (!g)
        return;
    MutexLocker post(postLock);
    for (auto it = overflow.begin(); it != overflow.end();)
        it = it->getter == g ? overflow.erase(it) : it + 1;
    std::vector<HandOver> posts;
    {
        MutexLocker locker(lock);
        if (getter == g)
            getter = nullptr;
        for (cacheLine* l = lines; l; l = l->next) {
            // Must happen before the hand-over below, which could otherwise give the line straight
            // back to g.
            l->waiters.erase(std::remove(l->waiters.begin(), l->waiters.end(), g), l->waiters.end());
            if (l->pendingFor != g)
                continue;
            l->pendingFor = nullptr;
            // A line that a synchronous Retrieve is still fetching stays pending; that call ends
            // it.
            if (!HandOverLocked(l, &posts) && l->fetching == 0 && l->state == kPending)
                EndPendingLocked(l);
        }
    }
    // Sent with postLock still held, which overflow needs, but after lock is released, because
    // RevertPending takes lock itself.
    SendHandOvers(posts);
}

// Gives the line to its longest waiting getter, unless a fetch is still on its way. With B and C
// waiting, B becomes pendingFor and C stays in the list for the next time. The request is only
// noted in posts; the caller sends it with SendHandOvers once lock is released.
bool Cache::HandOverLocked(cacheLine* line, std::vector<HandOver>* posts)
{
    if (line->fetching > 0 || line->pendingFor || line->waiters.empty() || !line->url.String())
        return false;
    ResourceGetter* next = line->waiters.front();
    line->waiters.erase(line->waiters.begin());
    line->pendingFor = next;
    posts->push_back(HandOver{next, line->url.String(), line->pictureLimit});
    return true;
}

// The caller holds postLock and not lock.
void Cache::SendHandOvers(const std::vector<HandOver>& posts)
{
    for (const HandOver& h : posts) {
        auto request = std::make_unique<BMessage>(kMsgGetImage);
        request->AddString("url", h.key.c_str());
        request->AddBool("reformat", true);
        if (h.pictureLimit > 0)
            request->AddInt64("pictureLimit", h.pictureLimit);
        // When this getter cannot be reached, RevertPending hands the line to the next waiter and
        // comes back here. The recursion ends because each hand-over takes one waiter off the
        // list.
        if (!Post(h.getter, std::move(request), h.key.c_str()))
            RevertPending(h.key.c_str(), h.getter);
    }
}

// Getter g has finished with url, with or without an answer. HandOverLocked does not look at the
// line's state, so waiters get their request after a success as well as after a failure.
void Cache::FetchDone(const char* url, ResourceGetter* g)
{
    if (!url)
        return;
    MutexLocker post(postLock);
    std::vector<HandOver> posts;
    {
        MutexLocker locker(lock);
        cacheLine* line = FindLineLocked(url, false);
        if (!line)
            return;
        // The line may meanwhile be pending for another getter, whose claim must stay.
        if (line->pendingFor == g)
            line->pendingFor = nullptr;
        // A fetch that brought nothing leaves nothing on its way: a later
        // request (the user trying again) fetches anew.
        if (!HandOverLocked(line, &posts) && line->state == kPending && !line->pendingFor && line->fetching == 0)
            EndPendingLocked(line);
    }
    SendHandOvers(posts);
}

static void TraceHasEntry(const char* url)
{
    if (TraceOn(kTraceCache))
        DiagOut("FindCacheLine : %s already has a cache entry\n", url);
}

// url must not be null, since a string_view is made from it; FindCacheLine and StateOf check that
// before calling.
Cache::cacheLine* Cache::FindLineLocked(const char* url, bool trace)
{
    auto found = index.find(std::string_view(url));
    if (found == index.end())
        return nullptr;
    if (trace)
        TraceHasEntry(url);
    return found->second;
}

Cache::cacheLine* Cache::FindCacheLine(const char* url)
{
    MutexLocker locker(lock);
    return url ? FindLineLocked(url) : nullptr;
}

// Whether the line's resource may answer a request of kind want. l.resource must be set, which
// FindLocked makes sure of.
bool Cache::UsableLocked(const cacheLine& l, time_t now, Want want, int refresh) const
{
    const Resource& r = *l.resource;
    // A download holds no body, and a POST's answer answers that one
    // submission: only the navigation that made it finds it.
    if (r.downloadId != 0 || r.answersPost)
        return want == Want::kArrived && !l.putBack;
    const bool fresh = l.IsValidAt(now);
    // What the server said may never be shown without its word.
    const bool neverStale = r.policy.noCache || r.policy.mustRevalidate || r.policy.noStore;
    switch (want) {
    case Want::kFresh:
        return fresh;
    case Want::kArrived:
        // What has just been fetched is shown even if it was out of date on arrival; a copy put
        // back after a failed fetch must still be fresh.
        return !l.putBack || fresh;
    case Want::kOffline:
        // Offline an old copy is better than none, unless the server forbade showing it
        // unconfirmed.
        return r.complete && (fresh || !neverStale);
    case Want::kRequest:
        break;
    }
    if (!r.complete)
        return false;
    switch (refresh) {
    case kRefreshEveryTime:
        return false;
    case kRefreshOncePerDay: {
        const time_t checkedAt = r.policy.received ? r.policy.received : r.date;
        // A copy received at 1000 is used up to 87399 and asked about from 87400 on. A time before
        // checkedAt means the clock was set back, so the age is unknown and the copy is not used.
        return fresh && now >= checkedAt && now - checkedAt < 86400;
    }
    case kRefreshNever:
        return fresh || !neverStale;
    default:   // once per session
        // checked is set when an answer is stored or a 304 confirms the copy, so a fresh copy that
        // had neither is still asked about once.
        return fresh && l.checked;
    }
}

// Sets *match to the line even when it returns null, so that the caller can pass it on to
// MarkPendingLocked without a second lookup; null there means that no line exists.
Resource* Cache::FindLocked(const char* key, time_t now, cacheLine** match, Want want, int refresh)
{
    cacheLine* l = FindLineLocked(key, false);
    if (match)
        *match = l;
    if (!l)
        return nullptr;
    if (!l->resource) {
        if (TraceOn(kTraceCache))
            DiagErr("Cache::Find no resource for this entry\n");
        return nullptr;
    }
    if (TraceOn(kTraceCache))
        DiagOut("Cache::Find FOUND url %s\n", key);
    if (l->state != kInMemory && l->state != kOnDisk)
        return nullptr;
    // A line whose file has gone is of no use whatever its age.
    if (l->state == kOnDisk) {
        const char* file = l->resource->CachedFile();
        struct stat st;
        if (!file || stat(file, &st) != 0 || !S_ISREG(st.st_mode)) {
            if (TraceOn(kTraceCache))
                DiagOut("Cache:Find cannot stat file %s\n", file ? file : "(none)");
            // The line itself stays, now expired, so *match remains valid and the address can be
            // fetched again.
            l->Remove();
            return nullptr;
        }
        // An unknown size is taken from the file and capped to fit: a file of 3 GB gives
        // 2147483647.
        if (l->resource->size == 0)
            l->resource->size = int32_t(st.st_size > INT32_MAX ? INT32_MAX : st.st_size);
    }
    // The refused copy stays in the line; MarkPendingLocked can set it aside so that the server is
    // asked about it.
    if (!UsableLocked(*l, now, want, refresh)) {
        if (TraceOn(kTraceCache))
            DiagOut("Cache: Url %s has expired\n", key);
        return nullptr;
    }
    if (l->state == kInMemory) {
        TouchLocked(l);
        return l->resource;
    }
    if (TraceOn(kTraceCache)) {
        const char* file = l->resource->CachedFile();
        DiagOut("Cache: Url %s found in file %s\n", key, file);
        if (l->resource->expires > 0)
            DiagOut("Cache: Url %s expires in %d\n", key, int(l->resource->expires - now));
    }
    TouchLocked(l);
    return l->resource;
}

// Looks up only and starts no fetch. Finding nothing also clears what this thread was handed
// before.
Resource* Cache::Find(Url* url, Freshness freshness)
{
    if (!url)
        return nullptr;
    MutexLocker locker(lock);
    ReleaseRetiredLocked();
    Resource* r = FindLocked(url->String(), std::time(nullptr), nullptr,
        freshness == kAnyAge ? Want::kArrived : Want::kFresh);
    HandOutLocked(r);
    return r;
}

// The line starts out pending; StoreLocked changes that at once when it brings the answer along.
Cache::cacheLine* Cache::NewLineLocked(const char* url)
{
    count++;
    cacheLine* line = new cacheLine;
    line->owner = this;
    line->url.SetTo(url);
    line->reserved = 0;
    line->state = kPending;
    line->next = lines;
    lines = line;
    // The key is a view of the line's own url string, so that string must not change while the
    // line is indexed, and the entry must be gone before the line is deleted.
    index.emplace(std::string_view(line->url.String()), line);
    return line;
}

// Returns true when the caller has to start the fetch, false when one is on its way or the line
// keeps a valid copy. With known set, *lineOut is the result of an earlier lookup, possibly null.
// With recheck set, even a valid copy is set aside.
bool Cache::MarkPendingLocked(const char* url, time_t now, cacheLine** lineOut, bool known, bool recheck)
{
    cacheLine* line;
    if (known) {
        line = *lineOut;
        if (line)
            TraceHasEntry(url);
    } else {
        line = FindLineLocked(url);
    }
    if (!line) {
        line = NewLineLocked(url);
        if (lineOut)
            *lineOut = line;
        return true;
    }
    if (lineOut)
        *lineOut = line;
    if (line->state == kPending)
        return false;
    // A stale copy, or one the refresh preference wants checked, goes aside
    // for the fetch: the server is asked whether it still holds, or sends
    // what replaces it. A line left holding it would never be fetched again.
    if ((line->state == kOnDisk || line->state == kInMemory) && (recheck || !line->IsValidAt(now)))
        SetAsideLocked(line);
    // SetAsideLocked leaves the line expired whether it parked or removed the copy, so what stops
    // here is a copy that is still valid.
    if (line->state != kExpired)
        return false;
    line->state = kPending;
    line->pendingFor = nullptr;
    line->waiters.clear();
    return true;
}

Cache::cacheLine* Cache::StoreLocked(const char* url, Resource* r)
{
    cacheLine* line = FindLineLocked(url);
    if (!line)
        line = NewLineLocked(url);
    // Acquired before the old resource is let go, so that storing the same resource again does not
    // release its last hold.
    r->Acquire();
    if (line->resource) {
        DiagErr("ERROR : overriding existing data\n");
        RetireLocked(line->resource);
    }
    // The copy the fetch asked about is replaced by what came.
    DropStaleLocked(line);
    line->resource = r;
    line->state = kInMemory;
    line->pendingFor = nullptr;
    line->checked = true;
    line->putBack = false;
    TouchLocked(line);
    return line;
}

// Has two uses. With a resource it stores it and returns false; with null it reserves the address
// and returns true when the caller should fetch it.
bool Cache::AddResource(const char* url, Resource* r)
{
    if (!url)
        return false;
    MutexLocker locker(lock);
    ReleaseRetiredLocked();
    if (r) {
        StoreLocked(url, r);
        return false;
    }
    return MarkPendingLocked(url, std::time(nullptr));
}

// The request could not reach g. The caller holds postLock, because the line may go to a waiter,
// which posts again.
void Cache::RevertPending(const char* url, ResourceGetter* g)
{
    std::vector<HandOver> posts;
    {
        MutexLocker locker(lock);
        cacheLine* l = FindLineLocked(url, false);
        // The line may have been stored, ended or given to another getter since; then it is no
        // longer g's to revert.
        if (!l || l->state != kPending || l->pendingFor != g)
            return;
        l->pendingFor = nullptr;
        if (!HandOverLocked(l, &posts) && l->fetching == 0)
            EndPendingLocked(l);
    }
    SendHandOvers(posts);
}

// True means that the request was delivered or kept for later; on false the caller must call
// RevertPending, or the line would stay pending with nothing coming. The caller holds postLock.
bool Cache::Post(ResourceGetter* g, std::unique_ptr<BMessage> request, const char* key)
{
    if (!g) {
        DiagErr("Cache::Retrieve: no download worker for %s\n", key);
        return false;
    }
    // A new request must not overtake those already kept for this getter, even if its queue has
    // room again.
    bool waiting = false;
    for (const Overflow& o : overflow)
        if (o.getter == g) {
            waiting = true;
            break;
        }
    if (!waiting) {
        status_t s = g->PostMessage(request.get());
        if (s == B_OK)
            return true;
        if (s != B_WOULD_BLOCK) {
            DiagErr("Cache::Retrieve: cannot post download of %s\n", key);
            return false;
        }
    }
    // The worker's queue is full (or earlier requests wait already): keep
    // it, in order, until the worker has room.
    overflow.push_back(Overflow{g, std::move(request), key});
    return true;
}

// Sends what was kept for g, oldest first, and stops at the first request that does not fit, which
// keeps the order.
void Cache::DrainOverflow(ResourceGetter* g)
{
    MutexLocker post(postLock);
    std::vector<std::string> lost;
    for (auto it = overflow.begin(); it != overflow.end();) {
        if (it->getter != g) {
            ++it;
            continue;
        }
        status_t s = g->PostMessage(it->request.get());
        if (s == B_WOULD_BLOCK)
            break;
        if (s != B_OK)
            lost.push_back(it->key);
        it = overflow.erase(it);
    }
    // Done after the loop, because a revert can hand a line to another getter and add to overflow,
    // which would invalidate the iterator.
    for (const std::string& key : lost)
        RevertPending(key.c_str(), g);
}

// With async set, returns a usable resource at once, or null after queueing a request or joining
// one on its way. Otherwise it fetches in this thread and returns the answer, or null with the
// error set on url.
Resource* Cache::Retrieve(Url* url, bool async, bool reformat)
{
    if (!url)
        return nullptr;
    const std::string key = url->String();
    const Protocol* p = url->GetProtocol();
    // Working offline, what the cache holds is shown whatever its age, and
    // nothing goes to the network.
    const bool offline = p && p->hasHost && !Pref::Default.Online();
    const Want want = offline ? Want::kOffline : Want::kRequest;
    const int refresh = Pref::DefaultAlive() ? int(Pref::Default.RefreshCacheCopy()) : int(kRefreshOncePerSession);
    if (async) {
        // Held from the marking to the posting, so that ForgetResourceGetter cannot run in between
        // and leave a line pending for a getter that is gone.
        MutexLocker post(postLock);
        bool queue;
        ResourceGetter* g;
        {
            MutexLocker locker(lock);
            ReleaseRetiredLocked();
            const time_t now = std::time(nullptr);
            cacheLine* line;
            Resource* r = FindLocked(key.c_str(), now, &line, want, refresh);
            // A form is sent to the server each time: what is kept under
            // its address (an earlier answer, or the page itself) does not
            // answer this submission.
            if (r && url->Method() != kMethodGet && line) {
                line->Remove();
                r = nullptr;
            }
            HandOutLocked(r);
            if (r)
                return r;
            // FindLocked has already refused what the line holds, perhaps only because of the
            // refresh preference, so online even a fresh copy is set aside; otherwise nothing
            // would be queued.
            queue = MarkPendingLocked(key.c_str(), now, &line, true, !offline);
            g = getter;
            if (line) {
                line->pictureLimit = url->PictureLimit();
                if (queue) {
                    line->pendingFor = g;
                } else if (line->state == kPending && (line->pendingFor || line->fetching > 0) && g
                    && g != line->pendingFor
                    && std::find(line->waiters.begin(), line->waiters.end(), g) == line->waiters.end()) {
                    line->waiters.push_back(g);
                }
            }
        }
        if (!queue) {
            if (TraceOn(kTraceCache))
                DiagOut("Cache::Retreive: Not http'ing %s -- download pending...\n", key.c_str());
            return nullptr;
        }
        if (TraceOn(kTraceCache))
            DiagOut("Cache::Retreive queueing url %s\n", key.c_str());
        auto request = std::make_unique<BMessage>(kMsgGetImage);
        request->AddString("url", key.c_str());
        request->AddBool("reformat", reformat);
        if (url->IsNavigation())
            request->AddBool("navigation", true);
        if (url->PictureLimit() > 0)
            request->AddInt64("pictureLimit", url->PictureLimit());
        if (url->Method() != kMethodGet) {
            request->AddInt32("method", url->Method());
            for (int i = 0; i < url->NbParams(); i++)
                if (const char* param = url->ParamAt(i))
                    request->AddString("param", param);
            // A form's body may hold any byte (a file's): it goes as data.
            if (!url->postType.empty()) {
                request->AddString("postType", url->postType);
                request->AddData("postBody", B_RAW_TYPE, url->postBody.data(), ssize_t(url->postBody.size()));
            }
        }
        if (!Post(g, std::move(request), key.c_str()))
            RevertPending(key.c_str(), g);
        return nullptr;
    }

    // Synchronous: the protocol's getter, for network protocols only while
    // online. Lookup and marking happen under one hold of the lock, so a
    // resource stored meanwhile by another thread is found, not fetched
    // again.
    const bool canFetch = p && p->getter && !offline;
    // Stays false when the line was pending already, for instance because the asynchronous path
    // queued it; then this call does not end the pending state if its fetch fails.
    bool marked = false;
    {
        MutexLocker locker(lock);
        ReleaseRetiredLocked();
        const time_t now = std::time(nullptr);
        cacheLine* line;
        Resource* found = FindLocked(key.c_str(), now, &line, want, refresh);
        HandOutLocked(found);
        if (found)
            return found;
        if (canFetch) {
            marked = MarkPendingLocked(key.c_str(), now, &line, true, true);
            if (line) {
                // Counts the synchronous fetches under way. While it is above zero the line is not
                // handed over, and ClearAll keeps it if it is pending.
                line->fetching++;
                // The copy set aside is asked about: the server answers 304
                // when it still holds (RFC 9110 13.1.1, 13.1.3).
                const Resource* stale = line->stale;
                if (stale && url->Method() == kMethodGet && !stale->answersPost
                    && stale->policy.CanRevalidate(stale->lastModified)) {
                    url->ifNoneMatch = stale->policy.etag;
                    url->ifModifiedSince = stale->lastModified;
                }
            }
        }
    }
    Resource* result = nullptr;
    if (canFetch) {
        if (TraceOn(kTraceGetter))
            DiagOut("Cache->%s for url %s ...\n", p->name, UrlWithoutPassword(key).c_str());
        // Once more, plainly, when a 304 finds no copy left to confirm (the
        // cache was emptied while the server was asked).
        for (bool plain = false;; plain = true) {
            // At most two rounds: the second is sent without the conditions, so its answer brings
            // a body or is stored as it came.
            Resource* r = nullptr;
            if (p->getter(url, &r) != 0)
                DiagErr("%s error when downloading : %s\n", p->name, key.c_str());
            const bool asked = !url->ifNoneMatch.empty() || url->ifModifiedSince > 0;
            Resource* notModified = nullptr;
            bool again = false;
            {
                // No lock is held while the getter runs, so other threads can use the cache during
                // a slow download.
                MutexLocker post(postLock);
                std::vector<HandOver> posts;
                {
                    MutexLocker locker(lock);
                    // Looked up again, because ClearAll may have deleted the earlier line during
                    // the fetch.
                    cacheLine* line = FindLineLocked(key.c_str(), false);
                    const bool held = line
                        && (line->stale || (line->resource && (line->state == kOnDisk || line->state == kInMemory)));
                    if (r && r->status == 304 && held) {
                        // Still good: the copy comes back with the 304's dates
                        // (or, when another fetch brought it back already,
                        // takes them).
                        if (line->stale) {
                            result = ReviveLocked(line, r);
                        } else {
                            RefreshFrom(line->resource, *r);
                            line->checked = true;
                            result = line->resource;
                        }
                        if (TraceOn(kTraceCache))
                            DiagOut("Cache: Url %s not modified: the copy stays\n", key.c_str());
                        notModified = r;
                        HandOutLocked(result);
                    } else if (r && r->status == 304 && asked && !plain) {
                        // Nothing is left for the 304 to confirm, so it is not stored and the
                        // address is fetched once more. A 304 that was not asked for goes to the
                        // branch below like any other answer.
                        notModified = r;
                        again = true;
                    } else if (r) {
                        // The answer to a POST answers that submission
                        // only (ResourceInfo::answersPost).
                        if (url->Method() == kMethodPost)
                            r->answersPost = true;
                        line = StoreLocked(key.c_str(), r);
                        result = r;
                        HandOutLocked(r);
                    }
                    // Before a second round the count stays up, as this call is still fetching.
                    if (line && !again) {
                        // The line may not be the one counted above: if that was dropped
                        // meanwhile, StoreLocked made a new one whose count is still zero.
                        if (line->fetching > 0)
                            line->fetching--;
                        // A failed fetch of a line this call made pending leaves
                        // it as it was: nothing is on its way, and a copy set
                        // aside comes back.
                        if (!HandOverLocked(line, &posts) && !result && marked && line->fetching == 0
                            && !line->pendingFor && line->state == kPending)
                            EndPendingLocked(line);
                    }
                }
                SendHandOvers(posts);
            }
            if (notModified) {
                // The 304 itself was never held by anyone.
                notModified->Acquire();
                notModified->Release();
            }
            if (!again)
                break;
            url->ifNoneMatch.clear();
            url->ifModifiedSince = 0;
        }
    }
    // The conditions belong to this fetch only; left on url, they would make its next use
    // conditional too.
    url->ifNoneMatch.clear();
    url->ifModifiedSince = 0;
    if (!result) {
        url->SetError();
        return nullptr;
    }
    // For a redirect, url learns where the answer points.
    if (result->location && result->location[0])
        url->SetLocation(result->location);
    return result;
}

// A line that survives loses its parked copy, so a 304 that arrives for it finds nothing to
// confirm and makes Retrieve ask again plainly.
void Cache::ClearAll()
{
    cacheLine* dropped = nullptr;
    {
        MutexLocker locker(lock);
        ReleaseRetiredLocked();
        // keep points at the link where the next surviving line goes, so the survivors are
        // rechained in their old order and the others move to dropped.
        cacheLine** keep = &lines;
        cacheLine* l = lines;
        while (l) {
            cacheLine* next = l->next;
            // A download on its way keeps its line, so it is not queued a
            // second time; a line whose fetch failed goes, so it can be
            // asked for again.
            if (l->state == kPending && (l->pendingFor || l->fetching > 0)) {
                DropStaleLocked(l);
                *keep = l;
                keep = &l->next;
            } else {
                if (l->url.String()) {
                    l->Remove();
                    // Erased while the line still exists, because the index key is a view of its
                    // url.
                    index.erase(std::string_view(l->url.String()));
                }
                l->next = dropped;
                dropped = l;
            }
            l = next;
        }
        *keep = nullptr;
    }
    FreeLines(dropped);
}

int Cache::Count()
{
    MutexLocker locker(lock);
    return count;
}

int Cache::StateOf(const char* url)
{
    MutexLocker locker(lock);
    cacheLine* l = url ? FindLineLocked(url, false) : nullptr;
    return l ? l->state : -1;
}

// Walks the list instead of the index, which holds one entry per address and so could not show a
// duplicate. url must not be null.
int Cache::CountLines(const char* url)
{
    MutexLocker locker(lock);
    int n = 0;
    for (cacheLine* l = lines; l; l = l->next)
        n += l->url.String() && std::strcmp(l->url.String(), url) == 0;
    return n;
}

size_t Cache::OverflowCount()
{
    MutexLocker post(postLock);
    return overflow.size();
}

// Only the first call does anything. The lines are detached under the lock, so the log can be
// written from them without holding it.
void Cache::Shutdown()
{
    cacheLine* list;
    bool write;
    std::vector<Resource*> held;
    {
        MutexLocker locker(lock);
        if (shutDown)
            return;
        shutDown = true;
        // A cache that was not initialised leaves the log alone.
        write = initialised;
        list = lines;
        lines = nullptr;
        index.clear();
        // A later asynchronous Retrieve then finds no worker: Post fails and the line is reverted.
        getter = nullptr;
        held.swap(retired);
        handOuts.clear();
    }
    {
        // Taken only after lock is released: elsewhere postLock comes first, and nesting them the
        // other way round could deadlock.
        MutexLocker post(postLock);
        overflow.clear();
    }
    // Must come before FreeLines, which deletes the lines the log is written from.
    if (write)
        WriteLog(list);
    FreeLines(list);
    for (Resource* r : held)
        r->Release();
}

