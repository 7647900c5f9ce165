// The cache log: read at start, rewritten at exit.
#include "Engine/Loading/Cache.h"

#include "Engine/Base/Chars.h"
#include "Engine/Base/Trace.h"
#include "Engine/Loading/CacheFolder.h"
#include "Engine/Loading/ContentDisposition.h"
#include "Engine/Loading/Freshness.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/ResourceGetter.h"
#include "Engine/Loading/Url.h"
#include "Platform/Core/Message.h"
#include "Platform/Core/Path.h"
#include "Platform/Core/StateFile.h"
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
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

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

// The type word of a resource's log line: its type, and the charset its
// server named (so that a page read back from the cache keeps its
// encoding) when it fits.
std::string LogTypeOf(const Resource* r)
{
    std::string type = LogType(r->mimeType);
    if (r->charset && IsLogWord(r->charset) && type != "notype"
        && type.size() + 9 + std::strlen(r->charset) < size_t(Cache::kLogTypeBuffer))
        type += std::string(";charset=") + r->charset;
    return type;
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

// The cache folder the preferences name now (checked), else fallback, else
// the standard folder.
std::string CurrentLocation(const std::string& fallback)
{
    const std::string standard = HostPath(kCacheFolder) + '/';
    if (!Pref::DefaultAlive())
        return fallback.empty() ? standard : fallback;
    return CacheFolderFor(Pref::Default.CacheLocationCopy(), standard);
}

// One line of the log.
struct LogEntry {
    long date = 0, expires = 0, lastModified = 0, reserved = 0, size = 0;
    std::string file, url, type;
    CachePolicy policy;   // the optional ninth field
    std::string path;     // the file's full path
};

// Whether an entry is worth keeping: fresh, or stale with a validator to
// ask the server whether it still holds.
bool WorthKeeping(const LogEntry& e, time_t now)
{
    return IsFresh(time_t(e.date), time_t(e.expires), time_t(e.lastModified), e.policy, now)
        || e.policy.CanRevalidate(time_t(e.lastModified));
}

// Reads the fields of one log line into e; null, or why it is skipped. The
// ninth field, what the answer said about reusing it (PolicyWord), is
// optional: logs without it still load, and a reader that knows only
// eight fields skips it.
const char* ParseLogLine(const std::string& text, LogEntry* e)
{
    std::string words[9];
    size_t n = 0;
    const char* p = text.c_str();
    const char* word;
    size_t wordLength;
    while (NextWord(&p, &word, &wordLength)) {
        if (n == 9)
            return "too many fields";
        words[n++].assign(word, wordLength);
    }
    if (n < 8)
        return "missing fields";
    e->policy = CachePolicy();
    if (n == 9)
        ReadPolicyWord(words[8], &e->policy);
    if (!ParseLong(words[0].c_str(), &e->date) || !ParseLong(words[1].c_str(), &e->expires)
        || !ParseLong(words[2].c_str(), &e->lastModified) || !ParseLong(words[6].c_str(), &e->reserved)
        || !ParseLong(words[7].c_str(), &e->size))
        return "a number field is not a number";
    if (e->reserved < INT_MIN || e->reserved > INT_MAX || e->size < 0 || e->size > INT32_MAX)
        return "a number field is out of range";
    if (words[3].size() >= size_t(Cache::kLogFileBuffer) || words[4].size() >= size_t(Cache::kLogUrlBuffer)
        || words[5].size() >= size_t(Cache::kLogTypeBuffer))
        return "a field is too long";
    e->file = std::move(words[3]);
    e->url = std::move(words[4]);
    e->type = std::move(words[5]);
    return nullptr;
}

// Reads every usable line of an open log, in order, handing each to take
// with the full path of its file. Lines that are too long, hold a NUL byte,
// repeat a URL or name a file outside the folder are skipped; with
// reportAs, one line then names the log, how many were skipped and why the
// first was (a log of junk costs one line, not one per line).
template <typename Take>
void ReadLog(FILE* log, const std::string& folder, const std::string& realFolder, const char* reportAs, Take take)
{
    int skipped = 0;
    int firstSkipped = 0;
    const char* firstReason = nullptr;
    std::unordered_set<std::string> seen;
    std::string text;
    bool cut, nul;
    int number = 0;
    LogEntry e;
    while (ReadStateLine(log, &text, size_t(Cache::kLogLineBuffer - 2), &cut, &nul)) {
        number++;
        const char* reason = nullptr;
        if (cut)
            reason = "longer than 999 bytes";
        else if (nul)
            reason = "a NUL byte";
        else
            reason = ParseLogLine(text, &e);
        if (!reason) {
            // A bare name lies in the cache folder.
            e.path = e.file[0] == '/' ? e.file : folder + e.file;
            // A bare name that is no link is inside by its name alone; any
            // other existing entry is judged with its links resolved.
            struct stat st;
            bool exists = lstat(e.path.c_str(), &st) == 0;
            bool inside;
            if (!exists)
                inside = e.path.compare(0, folder.size(), folder) == 0;
            else if (e.file.find('/') == std::string::npos && !S_ISLNK(st.st_mode))
                inside = e.file != "." && e.file != "..";
            else
                inside = InsideCacheFolder(e.path.c_str(), realFolder);
            if (!inside)
                reason = "its file lies outside the cache folder";
        }
        if (!reason && !seen.insert(e.url).second)
            reason = "a second line for the same url";
        if (reason) {
            if (skipped++ == 0) {
                firstSkipped = number;
                firstReason = reason;
            }
            continue;
        }
        take(e);
    }
    if (reportAs && skipped > 0)
        DiagErr("Cache: %s: %d line%s skipped, the first (line %d): %s\n", reportAs, skipped, skipped == 1 ? "" : "s",
            firstSkipped, firstReason);
}

// Holds the lock that serialises the exit writes of the processes sharing
// one cache folder, for as long as it lives. Without it (a lock file that
// cannot be made) the write goes on unserialised, with one line.
class LogLock {
public:
    explicit LogLock(const std::string& logPath)
    {
        fd = OpenPrivateForWrite((logPath + ".lock").c_str(), 0);
        if (fd < 0 || flock(fd, LOCK_EX) != 0)
            DiagErr("Cache: could not lock the log %s : %s\n", logPath.c_str(), std::strerror(errno));
    }
    ~LogLock()
    {
        if (fd >= 0)
            close(fd);   // releases the lock
    }
    LogLock(const LogLock&) = delete;
    LogLock& operator=(const LogLock&) = delete;

private:
    int fd = -1;
};

}   // namespace

// ---- log

void Cache::Init()
{
    create_directory(HostPath(kCacheFolder).c_str(), 0700);
    if (TraceOn(kTraceUrl))
        DirnameSelfTest();

    cacheLine* old;
    {
        MutexLocker locker(lock);
        old = lines;
        lines = nullptr;
        index.clear();
        count = 0;
        getter = nullptr;
        shutDown = false;
        initialised = true;
    }
    FreeLines(old);
    logPath = HostPath(kCacheLog);
    folder = CurrentLocation(std::string());
    realFolder = ResolvedFolder(folder);

    FILE* log = OpenRegularStream(logPath.c_str());
    if (!log)
        return;
    const time_t now = std::time(nullptr);
    cacheLine* head = nullptr;
    cacheLine** tail = &head;
    int read = 0;
    ReadLog(log, folder, realFolder, logPath.c_str(), [&](const LogEntry& e) {
        read++;
        cacheLine* line = new cacheLine;
        line->owner = this;
        line->url.SetTo(e.url.c_str());
        line->reserved = int(e.reserved);
        line->state = kOnDisk;
        if (TraceOn(kTraceCache))
            DiagOut("Creating resource %s url %s\n", e.file.c_str(), e.url.c_str());
        CacheResource* r = new CacheResource(e.file.c_str(), e.path.c_str());
        r->size = int32_t(e.size);
        r->date = time_t(e.date);
        r->expires = time_t(e.expires);
        r->lastModified = time_t(e.lastModified);
        r->policy = e.policy;
        r->SetContentType(e.type.c_str());
        r->Acquire();
        line->resource = r;
        if (e.expires > 0 && TraceOn(kTraceCache)) {
            char when[64] = "";
            time_t t = time_t(e.expires);
            if (ctime_r(&t, when))
                when[std::strcspn(when, "\n")] = '\0';
            DiagErr("Url %s expires at %s - in %ld seconds\n", e.url.c_str(), when, long(e.expires - now));
        }
        // A stale line that can be revalidated stays: a 304 costs less than
        // the body again.
        if (line->IsValidAt(now) || r->policy.CanRevalidate(r->lastModified)) {
            *tail = line;
            tail = &line->next;
        } else {
            {
                MutexLocker locker(lock);
                line->Remove();
            }
            FreeLines(line);
        }
    });
    std::fclose(log);
    MutexLocker locker(lock);
    // Lines added while the log was read (none at start) stay in front, and
    // win over the log's line for the same URL.
    *tail = nullptr;
    cacheLine** end = &lines;
    while (*end)
        end = &(*end)->next;
    cacheLine* dropped = nullptr;
    // The log lists the most recently used first.
    uint64_t rank = uint64_t(read) + 1;
    for (cacheLine* l = head; l;) {
        cacheLine* next = l->next;
        l->lastUse = --rank;
        if (index.emplace(std::string_view(l->url.String()), l).second) {
            *end = l;
            end = &l->next;
        } else {
            l->next = dropped;
            dropped = l;
        }
        l = next;
    }
    *end = nullptr;
    count += read;
    useClock = std::max(useClock, uint64_t(read) + 1);
    FreeLines(dropped);
}

void Cache::WriteLog(cacheLine* list)
{
    const std::string location = CurrentLocation(folder);
    std::string logDir = logPath.substr(0, logPath.rfind('/'));
    create_directory(logDir.c_str(), 0700);
    create_directory(location.c_str(), 0700);
    const std::string resolved = ResolvedFolder(location);

    // Other processes may share the folder: their exit writes wait for this
    // one, and what they logged since this process read the log is kept.
    LogLock serialised(logPath);
    std::unordered_map<std::string, LogEntry> onDisk;
    std::vector<std::string> diskOrder;
    const time_t now = std::time(nullptr);
    if (FILE* current = OpenRegularStream(logPath.c_str())) {
        // Read silently: whatever it holds that cannot be read was said at
        // start (or belongs to another process, which says it).
        ReadLog(current, location, resolved, nullptr, [&](const LogEntry& e) {
            if (!WorthKeeping(e, now))
                return;
            struct stat st;
            if (lstat(e.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                return;   // removed by this process or another one
            diskOrder.push_back(e.url);
            onDisk.emplace(e.url, e);
        });
        std::fclose(current);
    }

    const std::string temp = logPath + ".new";
    FILE* log = OpenPrivateStream(temp.c_str(), O_TRUNC, "w");
    if (!log) {
        DiagErr("Cache: could not write the log %s : %s\n", temp.c_str(), std::strerror(errno));
        return;
    }
    int counter = 0;
    bool failed = false;

    // One checked log line; false (with a message) when it would not read
    // back as the same entry.
    auto emit = [&](long date, long expires, long lastModified, const char* file, const char* url,
                    std::string type, long reserved, long size, const CachePolicy& policy) {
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
            // The ninth field goes when it fits: whole, else without the
            // entity tag, else not at all.
            for (int attempt = 0; attempt < 3; attempt++) {
                std::string extra = attempt < 2 ? PolicyWord(policy, time_t(expires), attempt == 0) : std::string();
                if (!extra.empty())
                    extra.insert(extra.begin(), ' ');
                n = std::snprintf(text, sizeof text, "%ld %ld %ld %s %s %s %ld %ld%s\n", date, expires, lastModified,
                    file, url, type.c_str(), reserved, size, extra.c_str());
                if (n >= 0 && n < kLogLineBuffer)
                    break;
            }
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
    auto emitResource = [&](Resource* r, const char* file, const char* url, int reserved) {
        return emit(long(r->date), long(r->expires), long(r->lastModified), file, url, LogTypeOf(r), reserved,
            long(r->size), r->policy);
    };
    // Whether another process logged url with a newer copy than ours; else
    // its line is forgotten, ours replacing it.
    auto newerOnDisk = [&](const char* url, const Resource* r) {
        auto found = onDisk.find(url);
        if (found == onDisk.end())
            return false;
        if (found->second.date > long(r->date))
            return true;
        onDisk.erase(found);
        return false;
    };

    // The cache size preference: the most recently used entries are kept
    // while they fit, and once one does not, it and every older one are
    // removed. An entry larger than the whole size is left out alone.
    const long long megabytes = Pref::DefaultAlive() ? Pref::Default.CacheSizeCopy() : 10;
    const long long budget = megabytes > 0 ? megabytes * 1024 * 1024 : 0;
    long long used = 0;
    bool full = false;
    int leftOut = 0;
    long long leftOutBytes = 0;
    auto room = [&](long size) {
        if (size <= budget && !full && used + size <= budget) {
            used += size;
            return true;
        }
        if (size <= budget)
            full = true;
        leftOut++;
        leftOutBytes += size;
        return false;
    };
    // A file of the cache folder that no line names any more.
    auto forget = [&](const std::string& path) {
        if (InsideCacheFolder(path.c_str(), resolved) && std::remove(path.c_str()) != 0)
            DiagErr("Cache: could not remove %s : %s\n", path.c_str(), std::strerror(errno));
    };

    // Most recently used first: the next run reads the log in this order.
    std::vector<cacheLine*> order;
    for (cacheLine* l = list; l; l = l->next)
        order.push_back(l);
    std::stable_sort(order.begin(), order.end(), [](const cacheLine* a, const cacheLine* b) {
        return a->lastUse > b->lastUse;
    });
    for (cacheLine* l : order) {
        const char* url = l->url.String();
        if (!url)
            continue;
        Resource* r = l->resource;
        int state = l->state;
        // A copy set aside for a check that never ended is kept as it was.
        if (state == kPending && l->stale) {
            r = l->stale;
            state = l->staleState;
        }
        switch (state) {
        case kExpired:
            DiagErr("Cache : url %s has expired\n", url);
            break;
        case kPending:
            DiagErr("Cache : url %s still pending\n", url);
            break;
        case kOnDisk: {
            const char* cached = r ? r->CachedFile() : nullptr;
            if (!cached || newerOnDisk(url, r))
                break;
            if (!room(long(r->size))) {
                forget(cached);
                break;
            }
            // A file directly in the cache folder is logged by its bare name,
            // anything else by its whole path.
            const char* file = cached;
            if (std::strncmp(cached, location.c_str(), location.size()) == 0) {
                const char* rest = cached + location.size();
                if (*rest && !std::strchr(rest, '/'))
                    file = rest;
            }
            emitResource(r, file, url, l->reserved);
            break;
        }
        case kInMemory: {
            // Only what arrived in memory is saved: a local file keeps its
            // own place.
            if (!r || !r->ok || r->size == 0 || !r->Data())
                break;
            if (!r->complete) {
                DiagErr("Cache : url %s not written: it arrived incomplete\n", url);
                break;
            }
            // RFC 9111 5.2.2.5: what the server said not to store never
            // reaches the disk.
            if (r->policy.noStore || r->answersPost) {
                if (TraceOn(kTraceCache))
                    DiagOut("Cache : url %s not written: %s\n", url, r->answersPost ? "a POST's answer" : "no-store");
                break;
            }
            // The log does not keep what the server said of showing it: an
            // answer meant to be saved, never shown, is not kept either.
            if (!r->disposition.empty() && ContentDisposition::Parse(r->disposition.c_str()).attachment) {
                if (TraceOn(kTraceCache))
                    DiagOut("Cache : url %s not written: an attachment\n", url);
                break;
            }
            // A password never goes to the disk.
            if (UrlHasCredentials(url)) {
                DiagErr("Cache : url %s not written: it was fetched with a password\n",
                    UrlWithoutPassword(url).c_str());
                break;
            }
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
            if (newerOnDisk(key, r) || !room(long(r->size)))
                break;
            std::string type = LogType(r->mimeType);
            std::string ext = Extension(type);
            // A name no file has, claimed by creating the file: a line of the
            // log, or another process writing at the same second, may use
            // the others.
            std::string name, path;
            for (; counter < INT_MAX; counter++) {
                char buffer[96];
                if (ext.empty())
                    std::snprintf(buffer, sizeof buffer, "Cache%u-%d", unsigned(now), counter);
                else
                    std::snprintf(buffer, sizeof buffer, "Cache%u-%d.%s", unsigned(now), counter, ext.c_str());
                name = buffer;
                path = location + name;
                int fd = OpenPrivateForWrite(path.c_str(), O_EXCL);
                if (fd >= 0) {
                    close(fd);
                    break;
                }
                if (errno != EEXIST && errno != ELOOP && errno != EINVAL) {
                    path.clear();
                    break;
                }
            }
            counter++;
            if (path.empty()) {
                DiagErr("Cache : url %s not written: %s\n", key, std::strerror(errno));
                break;
            }
            bool saved = r->SaveToFile(path.c_str());
            if (!saved || !emitResource(r, name.c_str(), key, l->reserved))
                std::remove(path.c_str());
            break;
        }
        default:
            break;
        }
    }
    // What other processes logged and this one did not replace.
    for (const std::string& url : diskOrder) {
        auto found = onDisk.find(url);
        if (found == onDisk.end())
            continue;
        const LogEntry& e = found->second;
        if (!room(e.size)) {
            forget(e.path);
            continue;
        }
        emit(e.date, e.expires, e.lastModified, e.file.c_str(), e.url.c_str(), e.type, e.reserved, e.size, e.policy);
    }
    if (leftOut > 0 && TraceOn(kTraceCache))
        DiagOut("Cache: %d entries (%lld bytes) left out to keep the cache within %lld MB\n", leftOut, leftOutBytes,
            megabytes);
    if (std::fflush(log) != 0 || fsync(fileno(log)) != 0)
        failed = true;
    if (std::fclose(log) != 0)
        failed = true;
    if (failed || std::rename(temp.c_str(), logPath.c_str()) != 0) {
        DiagErr("Cache: could not write the log %s : %s\n", logPath.c_str(), std::strerror(errno));
        std::remove(temp.c_str());
    }
}
