// The cache log: read at start, rewritten at exit.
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

namespace {

constexpr uint32_t kTraceSelfTest = 0x40;
constexpr uint32_t kTraceCache = 0x80;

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

// ---- log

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
        r->SetContentType(words[5].c_str());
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
        // The page's charset goes with its type, so that a page read back
        // from the cache keeps the encoding its server named.
        if (r->charset && IsLogWord(r->charset) && type != "notype"
            && type.size() + 9 + std::strlen(r->charset) < size_t(kLogTypeBuffer))
            type = type + ";charset=" + r->charset;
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
