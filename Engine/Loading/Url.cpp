#include "Engine/Loading/Url.h"

#include "Engine/Base/Chars.h"
#include "Engine/Base/Trace.h"
#include "Engine/Loading/Cache.h"
#include "Engine/Loading/Resource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

const Protocol protocol_list[] = {
    {kProtocolHttp, "http:", true, 80, httpGetter},
    {kProtocolFile, "file:", false, 0, fileGetter},
    {kProtocolHttps, "https:", true, 443, httpGetter},
    {kProtocolMailto, "mailto:", false, 0, nullptr},
    {kProtocolFtp, "ftp:", true, 21, nullptr},
    {5, nullptr, false, 0, nullptr},
};

static constexpr size_t kHostMax = 255;

static char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The first row of the protocol table whose whole name starts s, or null.
// Schemes compare without regard to case: "HTTP:" is "http:".
static const Protocol* LeadingProtocol(const char* s)
{
    for (const Protocol* p = protocol_list; p->name; p++) {
        const char* n = p->name;
        const char* t = s;
        while (*n && AsciiLower(*t) == *n) {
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

Url::Url(const UrlQuery* query, const Url* base, NoLookup) { Parse(query, base); }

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

// Drops the white space around the location (an attribute may hold
// " page.html "), removes tab, CR and LF inside it (a link written across
// lines still works) and refuses any other control byte: none may reach a
// request line or a file name.
static bool CleanLocation(const char* s, size_t length, std::string* out)
{
    out->clear();
    length = TrimAsciiWhitespace(&s, length);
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

// Removes the "." and ".." segments of an absolute path (RFC 3986 section
// 5.2.4), so that one document has one name; a ".." above the root is
// dropped. Trace bit 6 shows each ".." that takes a segment off.
static std::string RemoveDotSegments(const std::string& path, bool trace)
{
    std::string out;
    out.reserve(path.size());
    const size_t n = path.size();
    // i is at a "/"; its segment runs to the next "/" or the end.
    for (size_t i = 0; i < n;) {
        size_t next = path.find('/', i + 1);
        if (next == std::string::npos)
            next = n;
        std::string_view segment(path.data() + i + 1, next - i - 1);
        const char* rest = next < n ? path.c_str() + next + 1 : "";
        if (segment == "..") {
            if (trace)
                DiagErr("URL DIRNAME(..) avant %s + %s\n", out.c_str(), path.c_str() + i + 1);
            size_t cut = out.rfind('/');
            out.erase(cut == std::string::npos ? 0 : cut);
            if (trace)
                DiagErr("URL DIRNAME(..) apres %s + %s\n", out.c_str(), rest);
        } else if (segment != ".") {
            out.append(path, i, next - i);
        }
        // "/a/." and "/a/.." end in a folder.
        if (next == n && (segment == "." || segment == ".."))
            out += '/';
        i = next;
    }
    return out;
}

// The dot segments of the path part of file (a query is left alone).
static void NormalisePath(std::string* file, bool trace)
{
    if (file->empty() || (*file)[0] != '/')
        return;
    size_t query = file->find('?');
    std::string path = file->substr(0, query);
    if (path.find("/.") == std::string::npos)
        return;
    std::string rest = query == std::string::npos ? std::string() : file->substr(query);
    *file = RemoveDotSegments(path, trace) + rest;
}

void Url::_SetTo(const UrlQuery* query, const Url* base, bool queue, bool reformat)
{
    if (!Parse(query, base))
        return;
    SetResource(Cache::cache.Retrieve(this, queue, reformat));
    if (!resource && !queue)
        DiagErr("Url %s not found\n", String());
}

bool Url::Parse(const UrlQuery* query, const Url* base)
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
                    // Digits only, up to the path, query or fragment: "-1"
                    // and "18080abc" name no port. An empty port is the
                    // default one.
                    s++;
                    long value = 0;
                    bool digits = false;
                    while (*s >= '0' && *s <= '9') {
                        digits = true;
                        if (value <= 65535)
                            value = value * 10 + (*s - '0');
                        s++;
                    }
                    if (*s && !std::strchr("/?#", *s))
                        invalidReason = "invalid port";
                    else if (digits && (value < 1 || value > 65535))
                        invalidReason = "port out of range";
                    else
                        port = int32_t(value);
                    if (TraceOn(kTraceUrl))
                        DiagOut("URL: Decoding port %d\n", port);
                }
            }
        }
    }
    if (port == 0 && protocol->hasHost && !invalidReason)
        port = protocol->defaultPort;

    if (invalidReason)
        return MarkInvalid(given);

    // Path and fragment.
    const char* hash = std::strchr(s, '#');
    if (hash) {
        file.assign(s, size_t(hash - s));
        anchor.assign(hash + 1);
    } else {
        file.assign(s);
    }
    if (hostGiven && (file.empty() || file[0] != '/'))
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

    // An empty path is kept until resolution: "#top" names the base
    // document itself, not its site's root.
    if (base)
        ToAbsolute(base);
    NormalisePath(&file, TraceOn(kTraceUrl));
    if (file.empty())
        file = "/";
    // "http:page" without a base, or "http:///page", names no server.
    if (protocol->hasHost && host[0] == '\0') {
        invalidReason = "no host name";
        return MarkInvalid(given);
    }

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
    return true;
}

bool Url::MarkInvalid(const char* given)
{
    // Never asks the cache; GetDataNow does not try either.
    error = true;
    host[0] = '\0';
    port = protocol->defaultPort;
    file = "/";
    anchor.clear();
    params.clear();
    nbParams = 0;
    string.SetTo("");
    DiagErr("Invalid URL %s: %s\n", given, invalidReason);
    return false;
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
    bool trace = TraceOn(kTraceUrl);
    // A reference with its own host ("//h/p") keeps its path.
    if (host[0] != '\0') {
        NormalisePath(&file, trace);
        return;
    }
    std::memcpy(host, base->host, sizeof host);
    port = base->port;

    // Reference resolution (RFC 3986 section 5.2.2): the path and query of
    // the reference, of the base, or the two merged.
    const std::string& b = base->file;
    size_t baseQuery = b.find('?');
    size_t refQuery = file.find('?');
    std::string path = file.substr(0, refQuery);
    std::string query = refQuery == std::string::npos ? std::string() : file.substr(refQuery);
    if (path.empty()) {
        // "#frag" names the document itself; "?q" keeps its path.
        path = b.substr(0, baseQuery);
        if (refQuery == std::string::npos && baseQuery != std::string::npos)
            query = b.substr(baseQuery);
    } else if (path[0] != '/') {
        std::string d = b.substr(0, baseQuery);
        if (trace)
            DiagErr("URL DIRNAME avant %s\n", d.c_str());
        size_t slash = d.rfind('/');
        d.erase(slash == std::string::npos ? 0 : slash);
        if (trace)
            DiagErr("URL DIRNAME apres %s\n", d.c_str());
        path = slash == std::string::npos ? path : d + "/" + path;
    }
    file = path + query;
    NormalisePath(&file, trace);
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

Resource* Url::GetArrived()
{
    if (!IsValid())
        return nullptr;
    if (!resource)
        SetResource(Cache::cache.Find(this, Cache::kAnyAge));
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
