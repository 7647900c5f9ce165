#include "Engine/Loading/Url.h"

#include "Engine/Base/Trace.h"
#include "Engine/Loading/Cache.h"
#include "Engine/Loading/Resource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const Protocol protocol_list[] = {
    {kProtocolHttp, "http:", true, 80, httpGetter},
    {kProtocolFile, "file:", false, 0, fileGetter},
    {kProtocolHttps, "https:", true, 443, httpGetter},
    {kProtocolMailto, "mailto:", false, 0, nullptr},
    {kProtocolFtp, "ftp:", true, 21, nullptr},
    {5, nullptr, false, 0, nullptr},
};

static constexpr uint32_t kTraceUrl = 1u << 6;
static constexpr size_t kHostMax = 255;

// The first row of the protocol table whose whole name starts s
// (case-sensitive), or null.
static const Protocol* LeadingProtocol(const char* s)
{
    for (const Protocol* p = protocol_list; p->name; p++) {
        const char* n = p->name;
        const char* t = s;
        while (*n && *t == *n) {
            n++;
            t++;
        }
        if (!*n)
            return p;
    }
    return nullptr;
}

static const Protocol* FileProtocol()
{
    for (const Protocol* p = protocol_list; p->name; p++)
        if (p->id == kProtocolFile)
            return p;
    return protocol_list;
}

// ---------------------------------------------------------------- UrlQuery

UrlQuery::UrlQuery() = default;

UrlQuery::~UrlQuery() { url.Free(); }

void UrlQuery::SetUrl(const char* location)
{
    url.SetTo(location);
    hasNul = false;
}

void UrlQuery::SetUrl(const char* location, size_t length)
{
    url.SetTo(location, length);
    hasNul = location && std::memchr(location, '\0', length) != nullptr;
}

void UrlQuery::SetUrl(StrRef* location)
{
    hasNul = false;
    if (location)
        url.Share(*location);
    else
        url.Free();
}

void UrlQuery::AddParam(const char* param)
{
    params.emplace_back(param ? param : "");
    nbParams = int32_t(params.size());
}

// --------------------------------------------------------------------- Url

Url::Url(const char* location, const Url* base, bool queue, bool reformat)
{
    // The query lives only while the location is parsed, so it refers to
    // the caller's text instead of copying it.
    UrlQuery query;
    query.url.SetLiteral(location ? location : "");
    _SetTo(&query, base, queue, reformat);
}

Url::Url(const UrlQuery* query, const Url* base, bool queue, bool reformat)
{
    _SetTo(query, base, queue, reformat);
}

Url::Url(const UrlQuery* query, const Url* base, NoLookup) : lookup(false)
{
    _SetTo(query, base, false, false);
}

std::string Url::Resolve(const char* location, const Url* base)
{
    UrlQuery query;
    query.url.SetLiteral(location ? location : "");
    Url resolved(&query, base, NoLookup{});
    return resolved.IsValid() ? resolved.String() : "";
}

Url::~Url()
{
    SetResource(nullptr);
    string.Free();
    location.Free();
}

void Url::SetResource(Resource* r)
{
    if (r == resource)
        return;
    if (r)
        r->Acquire();
    Resource* old = resource;
    resource = r;
    if (old)
        old->Release();
}

// Removes tab, CR and LF (a link written across lines still works) and
// refuses any other control byte: none may reach a request line or a file
// name.
static bool CleanLocation(const char* s, size_t length, std::string* out)
{
    out->clear();
    out->reserve(length);
    for (size_t i = 0; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\t' || c == '\r' || c == '\n')
            continue;
        if (c < 0x20)
            return false;
        out->push_back(char(c));
    }
    return true;
}

void Url::_SetTo(const UrlQuery* query, const Url* base, bool queue, bool reformat)
{
    host[0] = '\0';
    port = 0;
    protocol = nullptr;
    SetResource(nullptr);
    error = false;
    invalidReason = nullptr;
    file.clear();
    anchor.clear();
    params.clear();
    nbParams = 0;
    method = kMethodGet;

    const char* given = query ? query->Url() : nullptr;
    if (!given)
        given = "";
    if (base && !base->IsValid())
        base = nullptr;
    if (TraceOn(kTraceUrl))
        DiagErr("new URL for %s (base=%s)\n", given, base ? base->String() : "(none)");

    std::string cleaned;
    if ((query && query->hasNul) || !CleanLocation(given, std::strlen(given), &cleaned)) {
        invalidReason = "control character in location";
    }
    const char* s = cleaned.c_str();

    if (!invalidReason) {
        protocol = LeadingProtocol(s);
        if (protocol) {
            s += std::strlen(protocol->name);
            if (TraceOn(kTraceUrl))
                DiagOut("URL: found protocol %s\n", protocol->name);
        }
    }
    if (!protocol)
        protocol = base ? base->protocol : FileProtocol();

    // Authority. A host is only read after "//": a relative reference such
    // as "img/a.gif" resolved against an http base has no host of its own.
    bool hostGiven = false;
    if (!invalidReason && s[0] == '/' && s[1] == '/') {
        s += 2;
        if (protocol->hasHost) {
            hostGiven = true;
            // "?" and "#" end the host as well: "http://h?q" names host h.
            size_t n = std::strcspn(s, "/:?#");
            if (n > kHostMax) {
                invalidReason = "host name too long";
            } else {
                std::memcpy(host, s, n);
                host[n] = '\0';
                s += n;
                if (TraceOn(kTraceUrl))
                    DiagOut("URL: Decoding hostname %s\n", host);
                if (*s == ':') {
                    s++;
                    long value = 0;
                    bool digits = false;
                    while (*s >= '0' && *s <= '9') {
                        digits = true;
                        if (value <= 65535)
                            value = value * 10 + (*s - '0');
                        s++;
                    }
                    if (digits && (value < 1 || value > 65535))
                        invalidReason = "port out of range";
                    else
                        port = int32_t(value);
                    s += std::strcspn(s, "/?#");
                    if (TraceOn(kTraceUrl))
                        DiagOut("URL: Decoding port %d\n", port);
                }
            }
        }
    }
    if (port == 0 && protocol->hasHost && !invalidReason)
        port = protocol->defaultPort;

    if (invalidReason) {
        // Never asks the cache; GetDataNow does not try either.
        error = true;
        host[0] = '\0';
        port = protocol->defaultPort;
        file = "/";
        string.SetTo("");
        DiagErr("Invalid URL %s: %s\n", given, invalidReason);
        return;
    }

    // Path and fragment.
    const char* hash = std::strchr(s, '#');
    if (hash) {
        file.assign(s, size_t(hash - s));
        anchor.assign(hash + 1);
    } else {
        file.assign(s);
    }
    if (file.empty())
        file = "/";
    else if (hostGiven && file[0] != '/')
        file.insert(0, "/");   // "http://h?q=1": the query belongs to "/"

    if (query) {
        method = query->method;
        if (query->nbParams >= 1) {
            size_t n = std::min(size_t(query->nbParams), query->params.size());
            params.assign(query->params.begin(), query->params.begin() + long(n));
            nbParams = int32_t(n);
        }
    }
    if (TraceOn(kTraceUrl))
        DiagOut("URL: Decoding file : %s\n", file.c_str());

    if (base)
        ToAbsolute(base);

    std::string canonical = protocol->name;
    canonical += "//";
    canonical += host;
    if (port != protocol->defaultPort) {
        char number[16];
        std::snprintf(number, sizeof number, ":%d", int(port));
        canonical += number;
    }
    canonical += file;
    string.SetTo(canonical.c_str(), canonical.size());
    if (!lookup)
        return;

    SetResource(Cache::cache.Retrieve(this, queue, reformat));
    if (!resource && !queue)
        DiagErr("Url %s not found\n", String());
}

void Url::ToAbsolute(const Url* base)
{
    if (!base)
        return;
    if (!protocol)
        protocol = base->protocol;
    // A reference naming another protocol ("file:///x" on an http page) is
    // not made relative to the base: it would borrow the base's host.
    if (protocol != base->protocol)
        return;
    if (host[0] == '\0') {
        std::memcpy(host, base->host, sizeof host);
        port = base->port;
    }
    if (!file.empty() && file[0] == '/')
        return;

    std::string d = base->file;
    bool trace = TraceOn(kTraceUrl);
    if (trace)
        DiagErr("URL DIRNAME avant %s\n", d.c_str());
    UrlDirname(&d);
    if (trace)
        DiagErr("URL DIRNAME apres %s\n", d.c_str());
    size_t start = 0;
    while (file.compare(start, 2, "./") == 0)
        start += 2;
    file.erase(0, start);
    while (file.compare(0, 3, "../") == 0) {
        if (trace)
            DiagErr("URL DIRNAME(..) avant %s + %s\n", d.c_str(), file.c_str());
        file.erase(0, 3);
        UrlDirname(&d);
        if (trace)
            DiagErr("URL DIRNAME(..) apres %s + %s\n", d.c_str(), file.c_str());
    }
    file = d + "/" + file;
}

const Protocol* Url::ProtocolOf(const char* location)
{
    if (!location)
        return nullptr;
    std::string cleaned;
    if (!CleanLocation(location, std::strlen(location), &cleaned))
        return nullptr;
    return LeadingProtocol(cleaned.c_str());
}

Resource* Url::GetIfAvail()
{
    if (!IsValid())
        return nullptr;
    if (!resource)
        SetResource(Cache::cache.Find(this));
    return resource;
}

Resource* Url::GetDataNow()
{
    if (!IsValid())
        return nullptr;
    if (!resource && !error)
        SetResource(Cache::cache.Retrieve(this, false, false));
    return resource;
}

void Url::ToString(char* buffer, size_t size) const
{
    if (buffer && size > 0)
        std::snprintf(buffer, size, "%s", String());
}

void Url::ToStrRef(StrRef* out) const
{
    if (out)
        out->Share(string);
}

const char* Url::ParamAt(int i) const
{
    if (i < 0 || size_t(i) >= params.size())
        return nullptr;
    return params[size_t(i)].c_str();
}

void Url::HostAndPortStr(char* buffer, size_t size) const
{
    if (!buffer || size == 0)
        return;
    if (!protocol || port == protocol->defaultPort)
        std::snprintf(buffer, size, "%s", host);
    else
        std::snprintf(buffer, size, "%s:%u", host, unsigned(port));
}

void Url::FilePart(char* buffer, size_t size) const
{
    if (buffer && size > 0)
        std::snprintf(buffer, size, "%s", file.c_str());
}

void Url::CopyFrom(const Url* other)
{
    if (!other || other == this)
        return;
    protocol = other->protocol;
    port = other->port;
    std::memcpy(host, other->host, sizeof host);
    file = other->file;
    anchor = other->anchor;
    invalidReason = other->invalidReason;
    SetResource(nullptr);
    error = false;
}

void UrlDirname(std::string* path)
{
    if (!path)
        return;
    size_t n = path->size();
    if (n == 0)
        return;
    size_t i = n - 1;
    while (i > 0 && (*path)[i] != '/')
        i--;
    if (i == 0) {
        path->clear();
        return;
    }
    while (i > 0 && (*path)[i - 1] == '/')
        i--;
    path->resize(i);
}

void UrlDirname(char* path)
{
    if (!path)
        return;
    std::string s(path);
    UrlDirname(&s);
    std::memcpy(path, s.c_str(), s.size() + 1);
}
