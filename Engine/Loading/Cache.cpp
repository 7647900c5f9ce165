#include "Engine/Loading/Cache.h"

#include "Engine/Base/Chars.h"
#include "Engine/Base/Trace.h"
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

Cache Cache::cache;

namespace {

constexpr uint32_t kTraceSelfTest = 0x40;
constexpr uint32_t kTraceCache = 0x80;
constexpr uint32_t kTraceGetter = 0x02000000;

constexpr const char* kCacheFolder = "/boot/home/config/settings/Velnor/NetCache";
constexpr const char* kCacheLog = "/boot/home/config/settings/Velnor/NetCache/CacheLog";

// A log word may hold neither white space nor control bytes.
bool IsLogWord(const char* s)
{
    if (!s || !*s)
        return false;
    for (; *s; s++)
        if (*s == ' ' || IsControlByte(*s))
            return false;
    return true;
}

// The MIME type as it goes into the log: its parameters and anything after
// white space cut off; "notype" when nothing remains.
std::string LogType(const char* type)
{
    std::string t;
    if (type)
        for (const char* p = type; *p && *p != ';' && !IsBlank(*p) && !IsControlByte(*p); p++)
            t += *p;
    return t.empty() ? std::string("notype") : t;
}

// The file-name extension for a type: its subtype, only letters, digits and
// ".+-_" kept (a subtype never names another folder), at most 64 bytes.
std::string Extension(const std::string& type)
{
    size_t slash = type.find('/');
    if (slash == std::string::npos || type == "notype")
        return std::string();
    std::string ext;
    for (size_t i = slash + 1; i < type.size() && ext.size() < 64; i++) {
        char c = type[i];
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-' || c == '_')
            ext += c;
        else
            ext += '_';
    }
    return ext;
}

std::string RealPath(const char* path)
{
    char* r = realpath(path, nullptr);
    if (!r)
        return std::string();
    std::string s(r);
    std::free(r);
    return s;
}

// Whether path names an existing entry inside folder (after resolving
// links and "..").
bool InsideFolder(const char* path, const std::string& folder)
{
    if (folder.empty())
        return false;
    std::string f = RealPath(folder.c_str());
    std::string p = RealPath(path);
    if (f.empty() || p.empty())
        return false;
    if (f != "/")
        f += '/';
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0;
}

struct Origin {
    std::string scheme;
    std::string host;
    long port = 0;
};

// Scheme, host and port of an absolute "scheme://host[:port]/..." URL.
bool ParseOrigin(const char* url, Origin* o)
{
    const char* colon = std::strchr(url, ':');
    if (!colon || colon == url || std::strncmp(colon, "://", 3) != 0)
        return false;
    for (const char* p = url; p < colon; p++)
        if (!std::isalpha(static_cast<unsigned char>(*p)))
            return false;
    o->scheme.assign(url, size_t(colon - url));
    for (char& c : o->scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const char* h = colon + 3;
    const char* end = h;
    while (*end && *end != '/' && *end != ':' && *end != '?' && *end != '#')
        end++;
    o->host.assign(h, size_t(end - h));
    for (char& c : o->host)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    o->port = 0;
    if (*end == ':') {
        const char* digits = end + 1;
        while (std::isdigit(static_cast<unsigned char>(*digits)) && o->port < 100000)
            o->port = o->port * 10 + (*digits++ - '0');
    }
    if (o->port == 0) {
        const std::string name = o->scheme + ':';
        for (const Protocol* p = protocol_list; p->name; p++)
            if (name == p->name)
                o->port = p->defaultPort;
    }
    return true;
}

bool SameOrigin(const char* a, const char* b)
{
    Origin x, y;
    return ParseOrigin(a, &x) && ParseOrigin(b, &y) && x.scheme == y.scheme && x.host == y.host
        && x.port == y.port;
}

void DirnameSelfTest()
{
    static const struct {
        const char* in;
        const char* want;
    } kPairs[] = {
        {"/", ""}, {"/truc", ""}, {"/truc/", "/truc"}, {"/truc/bidule", "/truc"}, {"/truc/bidule/", "/truc/bidule"},
    };
    for (const auto& pair : kPairs) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s", pair.in);
        UrlDirname(buffer);
        if (std::strcmp(buffer, pair.want) != 0)
            DiagErr("ERROR : dirname(%s)=%s doesn't match expected result %s\n", pair.in, buffer, pair.want);
    }
}

std::string CurrentLocation(const std::string& fallback)
{
    if (Pref::DefaultAlive()) {
        std::string l = Pref::Default.CacheLocationCopy();
        if (!l.empty())
            return l;
    }
    return fallback;
}

}   // namespace

// ---- cacheLine

bool Cache::cacheLine::IsValid() const { return IsValidAt(std::time(nullptr)); }

bool Cache::cacheLine::IsValidAt(time_t now) const
{
    if (!resource)
        return false;
    long age = long(now - resource->date);
    if (!(age <= 3600 || age <= long(resource->date - resource->lastModified)))
        return false;
    if (age <= 9)
        return true;
    return (resource->expires <= 0 || resource->expires >= now) && age <= 432000;
}

void Cache::cacheLine::Remove() VN_NO_THREAD_SAFETY_ANALYSIS
{
    if (state != kOnDisk && state != kInMemory)
        return;
    if (state == kOnDisk && resource) {
        const char* file = resource->CachedFile();
        struct stat st;
        if (file && stat(file, &st) == 0 && S_ISREG(st.st_mode)) {
            if (!owner || !InsideFolder(file, owner->folder)) {
                DiagErr("Cache: not removing %s: outside the cache folder\n", file);
            } else if (std::remove(file) == 0) {
                DiagOut("Cache: removed %s\n", file);
            } else {
                DiagErr("Cache: could not remove %s : %s\n", file, std::strerror(errno));
            }
        }
    }
    if (resource) {
        if (owner)
            const_cast<Cache*>(owner)->RetireLocked(resource);
        else
            resource->Release();
    }
    resource = nullptr;
    state = kExpired;
}

// ---- Cache

Cache::Cache() = default;

Cache::~Cache()
{
    Shutdown();
    // Lines added after Shutdown (nothing should fetch by then) are freed
    // without being written.
    cacheLine* rest;
    std::vector<Resource*> held;
    {
        MutexLocker locker(lock);
        rest = lines;
        lines = nullptr;
        held.swap(retired);
        handOuts.clear();
    }
    FreeLines(rest);
    for (Resource* r : held)
        r->Release();
}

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

void Cache::FreeLines(cacheLine* list)
{
    while (list) {
        cacheLine* l = list;
        list = l->next;
        if (l->resource)
            l->resource->Release();
        delete l;
    }
}

void Cache::Init()
{
    create_directory(HostPath(kCacheFolder).c_str(), 0777);
    if (TraceOn(kTraceSelfTest))
        DirnameSelfTest();

    cacheLine* old;
    {
        MutexLocker locker(lock);
        old = lines;
        lines = nullptr;
        count = 0;
        getter = nullptr;
        shutDown = false;
        initialised = true;
    }
    FreeLines(old);
    logPath = HostPath(kCacheLog);
    folder = CurrentLocation(std::string());

    FILE* log = std::fopen(logPath.c_str(), "r");
    if (!log)
        return;
    const time_t now = std::time(nullptr);
    cacheLine* head = nullptr;
    cacheLine** tail = &head;
    int read = 0;
    std::unordered_set<std::string> seen;
    char text[kLogLineBuffer];
    int number = 0;
    while (std::fgets(text, sizeof text, log)) {
        number++;
        size_t length = std::strlen(text);
        if (!(length > 0 && text[length - 1] == '\n') && !std::feof(log)) {
            int c;
            while ((c = std::fgetc(log)) != EOF && c != '\n') {
            }
            DiagErr("Cache: log line %d skipped: longer than %d bytes\n", number, kLogLineBuffer - 1);
            continue;
        }
        std::vector<std::string> words;
        const char* p = text;
        const char* word;
        size_t wordLength;
        while (NextWord(&p, &word, &wordLength))
            words.emplace_back(word, wordLength);
        const char* reason = nullptr;
        long date = 0, expires = 0, lastModified = 0, reserved = 0, size = 0;
        if (words.size() != 8)
            reason = words.size() < 8 ? "missing fields" : "too many fields";
        else if (!ParseLong(words[0].c_str(), &date) || !ParseLong(words[1].c_str(), &expires)
            || !ParseLong(words[2].c_str(), &lastModified) || !ParseLong(words[6].c_str(), &reserved)
            || !ParseLong(words[7].c_str(), &size))
            reason = "a number field is not a number";
        else if (reserved < INT_MIN || reserved > INT_MAX || size < 0 || size > INT32_MAX)
            reason = "a number field is out of range";
        else if (words[3].size() >= size_t(kLogFileBuffer) || words[4].size() >= size_t(kLogUrlBuffer)
            || words[5].size() >= size_t(kLogTypeBuffer))
            reason = "a field is too long";
        else if (!seen.insert(words[4]).second)
            reason = "a second line for the same url";
        if (reason) {
            DiagErr("Cache: log line %d skipped: %s\n", number, reason);
            continue;
        }
        const std::string& file = words[3];
        const std::string& url = words[4];
        read++;
        cacheLine* line = new cacheLine;
        line->owner = this;
        line->url.SetTo(url.c_str());
        line->reserved = int(reserved);
        line->state = kOnDisk;
        if (TraceOn(kTraceCache))
            DiagOut("Creating resource %s url %s\n", file.c_str(), url.c_str());
        // A bare name lies in the cache folder; the '/' is added when the
        // location lacks it, as the exit write does for new files.
        std::string full = file;
        if (file[0] != '/')
            full = (folder.empty() || folder.back() == '/' ? folder : folder + '/') + file;
        CacheResource* r = new CacheResource(file.c_str(), full.c_str());
        r->size = int32_t(size);
        r->date = time_t(date);
        r->expires = time_t(expires);
        r->lastModified = time_t(lastModified);
        r->SetMimeType(words[5].c_str());
        r->Acquire();
        line->resource = r;
        if (expires > 0 && TraceOn(kTraceCache)) {
            char when[64] = "";
            time_t t = time_t(expires);
            if (ctime_r(&t, when))
                when[std::strcspn(when, "\n")] = '\0';
            DiagErr("Url %s expires at %s - in %ld seconds\n", url.c_str(), when, long(expires - now));
        }
        if (line->IsValidAt(now)) {
            *tail = line;
            tail = &line->next;
        } else {
            {
                MutexLocker locker(lock);
                line->Remove();
            }
            FreeLines(line);
        }
    }
    std::fclose(log);
    MutexLocker locker(lock);
    // Lines added while the log was read (none at start) stay in front.
    *tail = nullptr;
    cacheLine** end = &lines;
    while (*end)
        end = &(*end)->next;
    *end = head;
    count += read;
}

void Cache::SetResourceGetter(ResourceGetter* g)
{
    MutexLocker locker(lock);
    getter = g;
}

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
            l->waiters.erase(std::remove(l->waiters.begin(), l->waiters.end(), g), l->waiters.end());
            if (l->pendingFor != g)
                continue;
            l->pendingFor = nullptr;
            if (!HandOverLocked(l, &posts) && l->fetching == 0 && l->state == kPending)
                l->state = kExpired;
        }
    }
    SendHandOvers(posts);
}

bool Cache::HandOverLocked(cacheLine* line, std::vector<HandOver>* posts)
{
    if (line->fetching > 0 || line->pendingFor || line->waiters.empty() || !line->url.String())
        return false;
    ResourceGetter* next = line->waiters.front();
    line->waiters.erase(line->waiters.begin());
    line->pendingFor = next;
    posts->push_back(HandOver{next, line->url.String()});
    return true;
}

void Cache::SendHandOvers(const std::vector<HandOver>& posts)
{
    for (const HandOver& h : posts) {
        auto request = std::make_unique<BMessage>(kMsgGetImage);
        request->AddString("url", h.key.c_str());
        request->AddBool("reformat", true);
        if (!Post(h.getter, std::move(request), h.key.c_str()))
            RevertPending(h.key.c_str(), h.getter);
    }
}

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
        if (line->pendingFor == g)
            line->pendingFor = nullptr;
        HandOverLocked(line, &posts);
    }
    SendHandOvers(posts);
}

static void TraceHasEntry(const char* url)
{
    if (TraceOn(kTraceCache))
        DiagOut("FindCacheLine : %s already has a cache entry\n", url);
}

Cache::cacheLine* Cache::FindLineLocked(const char* url, bool trace)
{
    for (cacheLine* l = lines; l; l = l->next)
        if (l->url.String() && std::strcmp(l->url.String(), url) == 0) {
            if (trace)
                TraceHasEntry(url);
            return l;
        }
    return nullptr;
}

Cache::cacheLine* Cache::FindCacheLine(const char* url)
{
    MutexLocker locker(lock);
    return url ? FindLineLocked(url) : nullptr;
}

Resource* Cache::FindLocked(const char* key, time_t now, cacheLine** match)
{
    if (match)
        *match = nullptr;
    for (cacheLine* l = lines; l; l = l->next) {
        const bool same = l->url.String() && std::strcmp(l->url.String(), key) == 0;
        if (same && match && !*match)
            *match = l;
        if (!l->resource) {
            if (TraceOn(kTraceCache))
                DiagErr("Cache::Find no resource for this entry\n");
            continue;
        }
        if (!same)
            continue;
        if (TraceOn(kTraceCache))
            DiagOut("Cache::Find FOUND url %s\n", key);
        if (!l->IsValidAt(now)) {
            if (TraceOn(kTraceCache))
                DiagOut("Cache: Url %s has expired\n", key);
            continue;
        }
        if (l->state == kInMemory)
            return l->resource;
        if (l->state != kOnDisk)
            continue;
        const char* file = l->resource->CachedFile();
        struct stat st;
        if (!file || stat(file, &st) != 0 || !S_ISREG(st.st_mode)) {
            if (TraceOn(kTraceCache))
                DiagOut("Cache:Find cannot stat file %s\n", file ? file : "(none)");
            l->Remove();
            continue;
        }
        if (l->resource->size == 0)
            l->resource->size = int32_t(st.st_size > INT32_MAX ? INT32_MAX : st.st_size);
        if (TraceOn(kTraceCache)) {
            DiagOut("Cache: Url %s found in file %s\n", key, file);
            if (l->resource->expires > 0)
                DiagOut("Cache: Url %s expires in %d\n", key, int(l->resource->expires - now));
        }
        return l->resource;
    }
    return nullptr;
}

Resource* Cache::Find(Url* url)
{
    if (!url)
        return nullptr;
    MutexLocker locker(lock);
    ReleaseRetiredLocked();
    Resource* r = FindLocked(url->String(), std::time(nullptr));
    HandOutLocked(r);
    return r;
}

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
    return line;
}

bool Cache::MarkPendingLocked(const char* url, time_t now, cacheLine** lineOut, bool known)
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
    // An expired copy is dropped so that the fetch replaces it; a line left
    // holding a stale resource would otherwise never be fetched again.
    if ((line->state == kOnDisk || line->state == kInMemory) && !line->IsValidAt(now))
        line->Remove();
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
    r->Acquire();
    if (line->resource) {
        DiagErr("ERROR : overriding existing data\n");
        RetireLocked(line->resource);
    }
    line->resource = r;
    line->state = kInMemory;
    line->pendingFor = nullptr;
    return line;
}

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

void Cache::RevertPending(const char* url, ResourceGetter* g)
{
    std::vector<HandOver> posts;
    {
        MutexLocker locker(lock);
        cacheLine* l = FindLineLocked(url, false);
        if (!l || l->state != kPending || l->pendingFor != g)
            return;
        l->pendingFor = nullptr;
        if (!HandOverLocked(l, &posts) && l->fetching == 0)
            l->state = kExpired;
    }
    SendHandOvers(posts);
}

bool Cache::Post(ResourceGetter* g, std::unique_ptr<BMessage> request, const char* key)
{
    if (!g) {
        DiagErr("Cache::Retrieve: no download worker for %s\n", key);
        return false;
    }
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
    for (const std::string& key : lost)
        RevertPending(key.c_str(), g);
}

Resource* Cache::Retrieve(Url* url, bool async, bool reformat)
{
    if (!url)
        return nullptr;
    const std::string key = url->String();
    if (async) {
        MutexLocker post(postLock);
        bool queue;
        ResourceGetter* g;
        {
            MutexLocker locker(lock);
            ReleaseRetiredLocked();
            const time_t now = std::time(nullptr);
            cacheLine* line;
            Resource* r = FindLocked(key.c_str(), now, &line);
            HandOutLocked(r);
            if (r)
                return r;
            queue = MarkPendingLocked(key.c_str(), now, &line, true);
            g = getter;
            if (line) {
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
        if (url->Method() != kMethodGet) {
            request->AddInt32("method", url->Method());
            for (int i = 0; i < url->NbParams(); i++)
                if (const char* param = url->ParamAt(i))
                    request->AddString("param", param);
        }
        if (!Post(g, std::move(request), key.c_str()))
            RevertPending(key.c_str(), g);
        return nullptr;
    }

    // Synchronous: the protocol's getter, for network protocols only while
    // online. Lookup and marking happen under one hold of the lock, so a
    // resource stored meanwhile by another thread is found, not fetched
    // again.
    const Protocol* p = url->GetProtocol();
    const bool canFetch = p && p->getter && !(p->hasHost && !Pref::Default.Online());
    bool marked = false;
    {
        MutexLocker locker(lock);
        ReleaseRetiredLocked();
        const time_t now = std::time(nullptr);
        cacheLine* line;
        Resource* found = FindLocked(key.c_str(), now, &line);
        HandOutLocked(found);
        if (found)
            return found;
        if (canFetch) {
            marked = MarkPendingLocked(key.c_str(), now, &line, true);
            if (line)
                line->fetching++;
        }
    }
    Resource* r = nullptr;
    if (canFetch) {
        if (TraceOn(kTraceGetter))
            DiagOut("Cache->%s for url %s ...\n", p->name, key.c_str());
        if (p->getter(url, &r) != 0)
            DiagErr("%s error when downloading : %s\n", p->name, key.c_str());
        MutexLocker post(postLock);
        std::vector<HandOver> posts;
        {
            MutexLocker locker(lock);
            cacheLine* line;
            if (r) {
                line = StoreLocked(key.c_str(), r);
                HandOutLocked(r);
            } else {
                line = FindLineLocked(key.c_str(), false);
            }
            if (line) {
                if (line->fetching > 0)
                    line->fetching--;
                // A failed fetch of a line this call made pending leaves it
                // as it was: nothing is on its way.
                if (!HandOverLocked(line, &posts) && !r && marked && line->fetching == 0 && !line->pendingFor
                    && line->state == kPending)
                    line->state = kExpired;
            }
        }
        SendHandOvers(posts);
    }
    if (!r) {
        url->SetError();
        return nullptr;
    }
    if (r->location && r->location[0])
        url->SetLocation(r->location);
    return r;
}

void Cache::ClearAll()
{
    cacheLine* dropped = nullptr;
    {
        MutexLocker locker(lock);
        ReleaseRetiredLocked();
        cacheLine** keep = &lines;
        cacheLine* l = lines;
        while (l) {
            cacheLine* next = l->next;
            // A download on its way keeps its line, so it is not queued a
            // second time; a line whose fetch failed goes, so it can be
            // asked for again.
            if (l->state == kPending && (l->pendingFor || l->fetching > 0)) {
                *keep = l;
                keep = &l->next;
            } else {
                if (l->url.String())
                    l->Remove();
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
    for (cacheLine* l = lines; l; l = l->next)
        if (l->url.String() && std::strcmp(l->url.String(), url) == 0)
            return l->state;
    return -1;
}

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
        write = initialised;
        list = lines;
        lines = nullptr;
        getter = nullptr;
        held.swap(retired);
        handOuts.clear();
    }
    {
        MutexLocker post(postLock);
        overflow.clear();
    }
    if (write)
        WriteLog(list);
    FreeLines(list);
    for (Resource* r : held)
        r->Release();
}

void Cache::WriteLog(cacheLine* list)
{
    const std::string location = CurrentLocation(folder);
    std::string logDir = logPath.substr(0, logPath.rfind('/'));
    create_directory(logDir.c_str(), 0777);
    if (!location.empty())
        create_directory(location.c_str(), 0777);

    const std::string temp = logPath + ".new";
    FILE* log = nullptr;
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0 && !(log = fdopen(fd, "w")))
        close(fd);
    if (!log) {
        DiagErr("Cache: could not write the log %s : %s\n", temp.c_str(), std::strerror(errno));
        return;
    }
    const time_t now = std::time(nullptr);
    int counter = 0;
    bool failed = false;

    // One checked log line; false (with a message) when it would not read
    // back as the same entry.
    auto emit = [&](Resource* r, const char* file, const char* url, int reserved) {
        std::string type = LogType(r->mimeType);
        const char* reason = nullptr;
        if (!IsLogWord(url))
            reason = "white space or control bytes in the url";
        else if (std::strlen(url) >= size_t(kLogUrlBuffer))
            reason = "url too long";
        else if (!IsLogWord(file) || std::strlen(file) >= size_t(kLogFileBuffer))
            reason = "bad file name";
        else if (type.size() >= size_t(kLogTypeBuffer))
            type = "notype";
        char text[kLogLineBuffer + 64];
        int n = 0;
        if (!reason) {
            n = std::snprintf(text, sizeof text, "%ld %ld %ld %s %s %s %d %ld\n", long(r->date), long(r->expires),
                long(r->lastModified), file, url, type.c_str(), reserved, long(r->size));
            if (n < 0 || n >= kLogLineBuffer)
                reason = "line too long";
        }
        if (reason) {
            DiagErr("Cache : url %s not written: %s\n", url, reason);
            return false;
        }
        if (std::fputs(text, log) == EOF)
            failed = true;
        return true;
    };

    for (cacheLine* l = list; l; l = l->next) {
        const char* url = l->url.String();
        if (!url)
            continue;
        Resource* r = l->resource;
        switch (l->state) {
        case kExpired:
            DiagErr("Cache : url %s has expired\n", url);
            break;
        case kPending:
            DiagErr("Cache : url %s still pending\n", url);
            break;
        case kOnDisk: {
            const char* cached = r ? r->CachedFile() : nullptr;
            if (!cached)
                break;
            // A file directly in the cache folder is logged by its bare name,
            // anything else by its whole path.
            const char* file = cached;
            if (!location.empty() && std::strncmp(cached, location.c_str(), location.size()) == 0) {
                const char* rest = cached + location.size();
                if (location.back() != '/' && *rest == '/')
                    rest++;
                else if (location.back() != '/')
                    rest = nullptr;
                if (rest && *rest && !std::strchr(rest, '/'))
                    file = rest;
            }
            emit(r, file, url, l->reserved);
            break;
        }
        case kInMemory: {
            if (!r || !r->ok || r->size == 0)
                break;
            // A response that names its own location is logged under it only
            // when that location is on the server that was asked: another
            // server must not be able to plant an entry for a URL of its
            // choice.
            const char* key = url;
            if (r->location && r->location[0] && IsLogWord(r->location) && SameOrigin(r->location, url))
                key = r->location;
            if (!IsLogWord(key) || std::strlen(key) >= size_t(kLogUrlBuffer)) {
                DiagErr("Cache : url %s not written: white space, control bytes or too long\n", key);
                break;
            }
            std::string type = LogType(r->mimeType);
            std::string ext = Extension(type);
            std::string dir = location;
            if (dir.empty() || dir.back() != '/')
                dir += '/';
            // Never replace an existing file: it may still be named by a line
            // of the log.
            std::string name, path;
            struct stat st;
            do {
                char buffer[96];
                if (ext.empty())
                    std::snprintf(buffer, sizeof buffer, "Cache%u-%d", unsigned(now), counter);
                else
                    std::snprintf(buffer, sizeof buffer, "Cache%u-%d.%s", unsigned(now), counter, ext.c_str());
                name = buffer;
                path = dir + name;
                if (lstat(path.c_str(), &st) != 0)
                    break;
                counter++;
            } while (counter < INT_MAX);
            bool saved = r->SaveToFile(path.c_str());
            counter++;
            if (saved && !emit(r, name.c_str(), key, l->reserved))
                std::remove(path.c_str());
            break;
        }
        default:
            break;
        }
    }
    if (std::fflush(log) != 0 || fsync(fileno(log)) != 0)
        failed = true;
    if (std::fclose(log) != 0)
        failed = true;
    if (failed || std::rename(temp.c_str(), logPath.c_str()) != 0) {
        DiagErr("Cache: could not write the log %s : %s\n", logPath.c_str(), std::strerror(errno));
        std::remove(temp.c_str());
    }
}
