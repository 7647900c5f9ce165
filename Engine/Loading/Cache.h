#pragma once

// The disk cache: the single door through which the browser obtains
// resources. One line per URL text; lines from the log read at start (state
// 2, on disk) and lines fetched during the run (state 3, in memory). Cache
// files and the log are written at exit (Shutdown, or the destructor).
//
// The log is "/boot/home/config/settings/Velnor/NetCache/CacheLog" (mapped
// by HostPath), one line per entry:
//   date expires last-modified file url type reserved size
// written "%ld %ld %ld %s %s %s %d %ld\n". Fields are white-space separated,
// so a URL containing white space is never written, and a type is cut at
// its parameters ("text/html; charset=x" is logged as "text/html"). It is
// rewritten through a temporary file and a rename, so a failed exit write
// leaves the previous log in place.
//
// An optional ninth field keeps what the answer said about reusing it (its
// entity tag, Cache-Control, its age: Freshness.h); a log of eight fields
// loads as before. The log lists the most recently used entries first, and
// the exit write keeps them while they fit the cache size preference: once
// one does not, it and every older one are removed with their files.
//
// Freshness is RFC 9111's (Freshness.h). A request takes a copy without
// asking the server only when it is fresh and the refresh preference does
// not want it checked (every time: always checked; once per session:
// checked the first time this run asks; once per day: when last checked a
// day ago; never: a stale copy is taken unless the server said it must be
// checked). Otherwise the copy is set aside while the fetch asks about it
// with its validators: a 304 brings it back with new dates, a new answer
// replaces it, a failed fetch puts it back (shown offline, not taken by the
// waiting navigation unless still fresh). Working offline (the online flag
// off), a request takes any copy but what the server said never to show
// stale, and nothing is fetched. An answer marked no-store is never
// written, nor reused. The answer to a POST (ResourceInfo::answersPost) is
// neither: only the navigation that sent the form takes it, never a later
// GET of the same address, which asks the server without its validators.
//
// A status-200 response that names its own location (Location or
// Content-Location) is logged under it only when that location is on the
// same scheme, host and port as the URL that was asked for.
//
// A resource whose body arrived incomplete (ResourceInfo::complete false)
// is never written, and never fresh: only the navigation that fetched it
// finds it (kAnyAge), any later request fetches again.
//
// Files are deleted (expired or removed lines) only when they lie inside the
// cache folder, and the exit write never replaces an existing file, so a
// stale or planted log line cannot touch a file elsewhere.
//
// Resources are reference-counted: each line holds one reference and each Url
// one for its resource, so a page keeps its resource when ClearAll or Remove
// drops the line. Between Find or Retrieve handing a resource to a thread
// and that thread's Url taking its reference, another thread may drop the
// line: the cache remembers the last resource handed to each thread, and a
// line's reference to a resource another thread was just given is released
// only once that thread has come back to the cache (or at exit).
//
// Threads: used from window threads (Find, asynchronous Retrieve, ClearAll)
// and from every download worker (synchronous Retrieve). The list, its
// index, the lines, count and getter are guarded by lock, and so are the
// dates and policy of the resources the lines hold (a 304 changes them);
// no lock is held while a getter runs (it may wait on the network): the
// line is marked pending under the lock, fetched unlocked and stored under
// the lock again.
//
// Download requests that do not fit a worker's queue (capacity 100) wait in
// an overflow list and are posted as the worker drains its queue
// (DrainOverflow, called by the worker after each message): none is lost.
// A request for a URL already being fetched for another worker is not
// queued a second time; that worker is remembered and sent the request when
// the first is done (FetchDone), so its window is told too. A request that
// cannot be posted (no worker yet, or the worker has quit) does not leave
// its line pending.

#include "Engine/Base/StrRef.h"
#include "Engine/Forward.h"
#include "Platform/Core/Mutex.h"

#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

class BMessage;

class Cache {
public:
    static Cache cache;

    enum LineState { kExpired = 0, kPending = 1, kOnDisk = 2, kInMemory = 3 };

    // Read buffers of the log: a line (999 characters), the file, URL and
    // type fields (147, 999 and 51 characters).
    static constexpr int kLogLineBuffer = 1000;
    static constexpr int kLogFileBuffer = 148;
    static constexpr int kLogUrlBuffer = 1000;
    static constexpr int kLogTypeBuffer = 52;

    struct cacheLine {
        cacheLine* next = nullptr;
        StrRef url;
        int reserved = 0;
        int state = kExpired;
        Resource* resource = nullptr;          // one reference held by the line
        const Cache* owner = nullptr;          // not owned; its folder bounds Remove
        // While a fetch asks the server about the line's copy (or replaces
        // it): that copy, one reference held, and the state it had. A 304
        // puts it back refreshed, a new answer replaces it (a file of its
        // own is deleted then), a fetch that fails puts it back as it was.
        Resource* stale = nullptr;
        int staleState = kExpired;
        bool checked = false;    // fetched, or confirmed by the server, in this run
        // The copy came back after a fetch that failed: a navigation does not
        // take it for what it fetched unless it is still fresh.
        bool putBack = false;
        uint64_t lastUse = 0;    // the cache's use clock when last found or stored
        ResourceGetter* pendingFor = nullptr;  // not owned; the worker a request went to
        int fetching = 0;                      // getters running for the line now
        // Other workers whose windows asked while the download was under
        // way (not owned); each gets the request once it is over, finds the
        // result in the cache and notifies its own window.
        std::vector<ResourceGetter*> waiters;
        // The picture limit of the request queued (UrlQuery::pictureLimit):
        // a waiter's request carries it too.
        int64_t pictureLimit = 0;

        // The freshness rule (IsFresh), judged now (IsValid) or at a given time.
        bool IsValid() const;
        bool IsValidAt(time_t now) const;
        // Drops the resource (state 2 also deletes the cache file when it
        // lies inside the cache folder); states 2 and 3 become 0. With an
        // owner, its lock must be held.
        void Remove();
    };

    // The rule for answers that give no freshness lifetime of their own
    // (HeuristicFresh in Freshness.h).
    static bool IsFresh(time_t date, time_t expires, time_t lastModified, time_t now);

    Cache();
    ~Cache();   // the exit write, unless Shutdown already ran

    // Creates the cache folder and reads the log. The exit write replaces
    // the log only when Init has read it.
    void Init();
    void SetResourceGetter(ResourceGetter* getter);
    // Forgets getter (a frame being destroyed, its thread already joined):
    // clears it if current, drops its overflow requests and turns the lines
    // still pending for it back to state 0, so a later request queues again.
    void ForgetResourceGetter(ResourceGetter* getter);
    // kAnyAge: a resource that is no longer fresh answers too. A navigation
    // shows what it fetched whatever the server's clock says; freshness only
    // decides whether a later request may reuse a resource.
    enum Freshness { kFreshOnly, kAnyAge };
    Resource* Find(Url* url, Freshness freshness = kFreshOnly);
    // r null: records a fetch to queue; true when one should be queued (the
    // line was new, expired or removed; it is then marked pending). r given:
    // the line holds r in memory (state 3); the result is false.
    bool AddResource(const char* url, Resource* resource);
    Resource* Retrieve(Url* url, bool async, bool reformat);
    // The line whose URL text equals url exactly (there is never more than
    // one), found in constant time. The pointer is valid only while no other
    // thread changes the cache (single-threaded use).
    cacheLine* FindCacheLine(const char* url);
    // Empties the cache. Lines pending a download stay (without resource),
    // so a request already queued is not queued a second time.
    void ClearAll();
    // Writes the files and the log now and empties the cache; the
    // destructor does nothing more afterwards. Called when the last window
    // closes, after the download workers have stopped.
    void Shutdown();
    // Posts the overflow requests for getter while its queue takes them.
    void DrainOverflow(ResourceGetter* getter);
    // Called by a worker when it has handled its request for url: a worker
    // that asked for the same URL meanwhile is sent the request in turn;
    // when none did and the fetch failed, the line stops being pending.
    void FetchDone(const char* url, ResourceGetter* getter);

    // Observers (tests and diagnostics).
    int Count();
    // The state of the line for url, -1 when there is none.
    int StateOf(const char* url);
    // How many lines of the list have the URL text url (never more than one;
    // the list is walked, not the index).
    int CountLines(const char* url);
    size_t OverflowCount();
    const std::string& LogPath() const { return logPath; }
    const std::string& Folder() const { return folder; }

private:
    struct HandOut {
        std::thread::id thread;
        const Resource* resource;   // compared only, never dereferenced
    };
    struct Overflow {
        ResourceGetter* getter;   // not owned
        std::unique_ptr<BMessage> request;
        std::string key;
    };

    // trace: the "already has a cache entry" trace of FindCacheLine.
    cacheLine* FindLineLocked(const char* url, bool trace = true) VN_REQUIRES(lock);
    // What a lookup accepts: a fresh copy (Find), any copy a navigation
    // fetched (Find with kAnyAge), one a new request may take without
    // asking the server (fresh, and not due a check by the refresh
    // preference), or one shown while working offline (anything but what
    // the server said never to show stale).
    enum class Want { kFresh, kArrived, kRequest, kOffline };
    // *line, when given, receives the url's line whether or not it yields
    // a resource (null when it has none). refresh: the refresh preference,
    // for kRequest.
    Resource* FindLocked(const char* url, time_t now, cacheLine** line = nullptr, Want want = Want::kFresh,
        int refresh = 0) VN_REQUIRES(lock);
    bool UsableLocked(const cacheLine& line, time_t now, Want want, int refresh) const VN_REQUIRES(lock);
    cacheLine* NewLineLocked(const char* url) VN_REQUIRES(lock);
    // Both hand back, through *line (when given) or as result, the url's
    // line, so callers need not look it up again. known: *line already holds
    // the url's line as FindLocked found it, and the list is not walked.
    // A copy the line holds that is stale, or that the refresh preference
    // wants checked (recheck), is set aside while the fetch asks about it.
    bool MarkPendingLocked(const char* url, time_t now, cacheLine** line = nullptr, bool known = false,
        bool recheck = false) VN_REQUIRES(lock);
    cacheLine* StoreLocked(const char* url, Resource* resource) VN_REQUIRES(lock);
    // The line's copy goes aside for a fetch (SetAsideLocked), comes back
    // refreshed by a 304 (ReviveLocked, which gives it), comes back as it
    // was (the fetch failed; without one the line expires), or goes for
    // good (DropStaleLocked).
    void SetAsideLocked(cacheLine* line) VN_REQUIRES(lock);
    Resource* ReviveLocked(cacheLine* line, const Resource* notModified) VN_REQUIRES(lock);
    void EndPendingLocked(cacheLine* line) VN_REQUIRES(lock);
    void DropStaleLocked(cacheLine* line) VN_REQUIRES(lock);
    void TouchLocked(cacheLine* line) VN_REQUIRES(lock) { line->lastUse = ++useClock; }
    struct HandOver {
        ResourceGetter* getter;   // not owned
        std::string key;
        int64_t pictureLimit;
    };
    // When nobody works on line any more, its first waiter takes the
    // request over (to be posted by SendHandOvers, without the lock).
    bool HandOverLocked(cacheLine* line, std::vector<HandOver>* posts) VN_REQUIRES(lock);
    void SendHandOvers(const std::vector<HandOver>& posts) VN_REQUIRES(postLock) VN_EXCLUDES(lock);
    // A request that could not be posted to getter: the next waiter takes
    // it over, else the line goes back to state 0.
    void RevertPending(const char* url, ResourceGetter* getter) VN_REQUIRES(postLock) VN_EXCLUDES(lock);
    // Posts (or keeps in the overflow list) one request; false when it can
    // never be delivered (no worker, or the worker has quit).
    bool Post(ResourceGetter* getter, std::unique_ptr<BMessage> request, const char* key) VN_REQUIRES(postLock);
    // Records r as the last resource handed to the calling thread.
    void HandOutLocked(Resource* r) VN_REQUIRES(lock);
    // Drops a line's reference now, or later when another thread was just
    // handed r and has not yet taken its own.
    void RetireLocked(Resource* r) VN_REQUIRES(lock);
    void ReleaseRetiredLocked() VN_REQUIRES(lock);
    void WriteLog(cacheLine* list);
    static void FreeLines(cacheLine* list);

    Mutex lock;
    cacheLine* lines VN_GUARDED_BY(lock) = nullptr;
    // Each line by its URL text, beside the list, so that a lookup costs the
    // same whatever the number of lines. A key is a view of its line's own
    // URL, which never changes while the line lives.
    std::unordered_map<std::string_view, cacheLine*> index VN_GUARDED_BY(lock);
    int count VN_GUARDED_BY(lock) = 0;
    uint64_t useClock VN_GUARDED_BY(lock) = 0;   // counts uses, for least-recently-used order
    ResourceGetter* getter VN_GUARDED_BY(lock) = nullptr;
    bool shutDown VN_GUARDED_BY(lock) = false;
    bool initialised VN_GUARDED_BY(lock) = false;
    std::vector<HandOut> handOuts VN_GUARDED_BY(lock);
    std::vector<Resource*> retired VN_GUARDED_BY(lock);   // references still held

    // Held by every path that posts to a worker, from choosing the worker
    // to the post, and by ForgetResourceGetter: once a worker is forgotten
    // nothing posts to it any more. Taken before lock, never while holding it.
    Mutex postLock;
    std::deque<Overflow> overflow VN_GUARDED_BY(postLock);

    // Set by Init (window thread, before any worker runs), then read only.
    std::string logPath;
    std::string folder;        // the cache folder when the log was read, with a trailing '/'
    std::string realFolder;    // the same with links resolved (ResolvedFolder)
};
