/*
 * Turns a location and an optional base into the fields, canonical string and resource of a Url. A
 * constructor hands the query to Parse, which lets ParseUrl fill the record and then derives
 * scheme, host, port, file and anchor from it. The lookup that may follow reads data: locations on
 * the spot and asks the cache for the others. Failures meet in MarkInvalid, which needs
 * invalidReason and protocol set beforehand. The resource pointer changes through SetResource,
 * which keeps the reference counts level.
 */
#include "Engine/Loading/Url.h"

#include "Engine/Base/Trace.h"
#include "Engine/Loading/Cache.h"
#include "Engine/Loading/DataUrl.h"
#include "Engine/Loading/Resource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

// The loops over this table stop at the null name, so a new row belongs above the last one.
const Protocol protocol_list[] = {
    {kProtocolHttp, "http:", true, 80, httpGetter},
    {kProtocolFile, "file:", false, 0, fileGetter},
    {kProtocolHttps, "https:", true, 443, httpGetter},
    {kProtocolMailto, "mailto:", false, 0, nullptr},
    {kProtocolFtp, "ftp:", true, 21, nullptr},
    {kProtocolWs, "ws:", true, 80, nullptr},
    {kProtocolWss, "wss:", true, 443, nullptr},
    {kProtocolData, "data:", false, 0, dataGetter},
    {7, nullptr, false, 0, nullptr},
};

// The name is an empty string, not null, and the row stands outside the table. It is recognised by
// its address.
const Protocol kOtherProtocol = {kProtocolOther, "", false, 0, nullptr};

// One less than the size of Url::host, which leaves room for the closing NUL.
static constexpr size_t kHostMax = 255;

// The row for a scheme (without its colon), kOtherProtocol outside the table.
static const Protocol* ProtocolForScheme(const std::string& scheme)
{
    // The lengths are compared first, with one added for the colon, so "http" (4 + 1) matches
    // "http:" but not "https:" (6). The bytes must match exactly, so the scheme has to be lower
    // case already.
    for (const Protocol* p = protocol_list; p->name; p++)
        if (scheme.size() + 1 == std::strlen(p->name) && scheme.compare(0, scheme.size(), p->name, scheme.size()) == 0)
            return p;
    return &kOtherProtocol;
}

// The scheme a location names, lower case, or "" when it names none: the
// parser's scheme state, after the white space around it and any tab or
// newline in it.
static std::string LeadingScheme(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && (unsigned char)s[i] <= 0x20)
        i++;
    std::string scheme;
    for (; i < s.size(); i++) {
        char c = s[i];
        if (c == '\t' || c == '\n' || c == '\r')
            continue;
        bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (c == ':')
            return scheme;
        // The first character must be a letter; digits, "+", "-" and "." may follow. Thus "1a:"
        // names no scheme, and neither does "a/b:c", which ends the search at the slash.
        if (!alpha && (scheme.empty() || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return "";
        scheme.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    }
    // The text ended without a colon, as in "index.html".
    return "";
}

static const Protocol* FileProtocol()
{
    for (const Protocol* p = protocol_list; p->name; p++)
        if (p->id == kProtocolFile)
            return p;
    return protocol_list;
}

// Without a base, a location is read against the root of the local file
// system: "/doc/a.html" is "file:///doc/a.html".
static const UrlRecord& FileRoot()
{
    // Built on the first call and kept for the life of the process, so Parse may pass its address
    // on as a base.
    static const UrlRecord root = [] {
        UrlRecord r;
        const char* why = nullptr;
        ParseUrl("file:///", nullptr, &r, &why);
        return r;
    }();
    return root;
}

// ---------------------------------------------------------------- UrlQuery

UrlQuery::UrlQuery() = default;

UrlQuery::~UrlQuery() { url.Free(); }

void UrlQuery::SetUrl(const char* location)
{
    url.SetTo(location);
    hasNul = false;
    bytes.clear();
}

void UrlQuery::SetUrl(const char* location, size_t length)
{
    url.SetTo(location, length);
    // Text() measures url.String() up to its first NUL and would lose what follows. For the three
    // bytes "a", NUL, "b" the whole run is therefore kept in bytes as well.
    hasNul = location && std::memchr(location, '\0', length) != nullptr;
    if (hasNul)
        bytes.assign(location, length);
    else
        bytes.clear();
}

// The view points into bytes or url, so it holds only until the query is changed or destroyed.
std::string_view UrlQuery::Text() const
{
    if (hasNul)
        return bytes;
    return url.String() ? std::string_view(url.String()) : std::string_view();
}

void UrlQuery::SetUrl(StrRef* location)
{
    hasNul = false;
    bytes.clear();
    if (location)
        url.Share(*location);
    else
        url.Free();
}

void UrlQuery::AddParam(const char* param)
{
    // A null parameter is kept as an empty one, and nbParams is set again from the vector so that
    // the two agree.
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
    // NoLookup keeps this free of side effects on the cache. A data: location is not decoded
    // either, so bad data does not make the result empty here.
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
    // The new resource is acquired before the old one is released, and the member already points
    // to the new one by then. Whatever Release sets off never finds this Url holding a resource it
    // has given up.
    if (r)
        r->Acquire();
    Resource* old = resource;
    resource = r;
    if (old)
        old->Release();
}

void Url::_SetTo(const UrlQuery* query, const Url* base, bool queue, bool reformat)
{
    if (!Parse(query, base))
        return;
    if (protocol->id == kProtocolData) {
        // The data is the location itself: read now, never queued to a
        // worker nor kept by the cache. Data that cannot be read makes the
        // location invalid.
        const char* why = nullptr;
        // The key passed here has lost its fragment, so "#..." after the data is not read as data.
        Resource* r = DataUrl::MakeResource(String(), &why);
        if (r == nullptr) {
            invalidReason = why;
            // The abbreviated text is a temporary made before the call and alive until it returns.
            // MarkInvalid can therefore empty string and still print it.
            MarkInvalid(DataUrl::Abbreviated(String()).c_str());
            return;
        }
        SetResource(r);
        return;
    }
    SetResource(Cache::cache.Retrieve(this, queue, reformat));
    // With queue set, a null resource is no failure to report, since the data may still be on its
    // way.
    if (!resource && !queue)
        DiagErr("Url %s not found\n", String());
}

bool Url::Parse(const UrlQuery* query, const Url* base)
{
    // Each result field goes back to its default first, so nothing of an earlier parse survives a
    // failure. The canonical string is the exception: it is replaced at the end, or emptied by
    // MarkInvalid.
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
    postBody.clear();
    postType.clear();
    method = kMethodGet;
    navigation = false;
    pictureLimit = 0;
    record = UrlRecord();
    scheme.clear();

    std::string_view text = query ? query->Text() : std::string_view();
    std::string given(text);
    // An invalid base has an empty record, so it counts as no base and the location is read
    // against the file root.
    if (base && !base->IsValid())
        base = nullptr;
    if (TraceOn(kTraceUrl))
        DiagErr("new URL for %s (base=%s)\n", given.c_str(), base ? base->String() : "(none)");

    const char* why = nullptr;
    if (!ParseUrl(text, base ? &base->record : &FileRoot(), &record, &why)) {
        invalidReason = why;
        // No scheme can be relied on here, yet MarkInvalid reads protocol->defaultPort, so the row
        // of the base or of "file:" stands in.
        protocol = base ? base->protocol : FileProtocol();
        return MarkInvalid(given.c_str());
    }
    protocol = ProtocolForScheme(record.scheme);
    scheme = record.scheme + ":";
    // The design's fixed host field: a longer host is refused, not cut.
    if (record.host.size() > kHostMax) {
        invalidReason = "host name too long";
        return MarkInvalid(given.c_str());
    }
    // The extra byte is the NUL. At the limit of 255 characters this fills host exactly.
    std::memcpy(host, record.host.c_str(), record.host.size() + 1);
    port = record.port >= 0 ? record.port : protocol->defaultPort;
    file = record.PathString();
    // Tested by flag and not by content, so "/a?" keeps its question mark and stays distinct from
    // "/a".
    if (record.hasQuery)
        file += "?" + record.query;
    anchor = record.fragment;
    if (TraceOn(kTraceUrl)) {
        if (!LeadingScheme(given).empty())
            DiagOut("URL: found protocol %s\n", scheme.c_str());
        if (host[0])
            DiagOut("URL: Decoding hostname %s\n", host);
        if (record.port >= 0)
            DiagOut("URL: Decoding port %d\n", int(port));
        DiagOut("URL: Decoding file : %s\n", file.c_str());
        if (base)
            TraceResolution(given.c_str(), base);
    }

    if (query) {
        method = query->method;
        navigation = query->navigation;
        pictureLimit = query->pictureLimit;
        if (query->nbParams >= 1) {
            // Both members of the query are public and may disagree, so the smaller count is taken
            // and no missing parameter is read.
            size_t n = std::min(size_t(query->nbParams), query->params.size());
            params.assign(query->params.begin(), query->params.begin() + long(n));
            nbParams = int32_t(n);
        }
        if (method == kMethodPost) {
            postBody = query->postBody;
            postType = query->postType;
        }
    }
    // Leaving out the fragment gives "/a#x" and "/a#y" the same key, and so the same cache entry.
    std::string serialised = record.Serialize(UrlRecord::Parts::NoFragment);
    string.SetTo(serialised.c_str(), serialised.size());
    return true;
}

// Walks the folders again for the trace output alone; the record was already resolved by ParseUrl
// and is not touched.
void Url::TraceResolution(const char* given, const Url* base) const
{
    // Only a relative path names a folder of the base.
    std::string_view ref = given;
    while (!ref.empty() && (unsigned char)ref[0] <= 0x20)
        ref.remove_prefix(1);
    if (ref.empty() || ref[0] == '/' || ref[0] == '\\' || ref[0] == '?' || ref[0] == '#'
        || !LeadingScheme(ref).empty())
        return;
    // The query goes first, because a slash inside it would be taken for a folder. With no "?" the
    // find gives npos and the whole path is kept.
    std::string d = base->file.substr(0, base->file.find('?'));
    DiagErr("URL DIRNAME avant %s\n", d.c_str());
    UrlDirname(&d);
    DiagErr("URL DIRNAME apres %s\n", d.c_str());
    while (ref.rfind("./", 0) == 0)
        ref.remove_prefix(2);
    // Each "../" removes one more folder. With base "/a/b/c.html" and "../d.html", d is "/a/b"
    // before the loop and "/a" after it.
    while (ref.rfind("../", 0) == 0) {
        DiagErr("URL DIRNAME(..) avant %s + %.*s\n", d.c_str(), int(ref.size()), ref.data());
        ref.remove_prefix(3);
        UrlDirname(&d);
        DiagErr("URL DIRNAME(..) apres %s + %.*s\n", d.c_str(), int(ref.size()), ref.data());
    }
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
    record = UrlRecord();
    scheme.clear();
    string.SetTo("");
    DiagErr("Invalid URL %s: %s\n", given, invalidReason);
    return false;
}

std::string Url::Shown() const
{
    if (!IsValid())
        return std::string();
    // The fragment shown is the one scrolled to, which may have changed.
    std::string shown = record.Serialize(UrlRecord::Parts::NoPassword);
    if (!anchor.empty())
        shown += "#" + anchor;
    return shown;
}

std::string Url::WithoutCredentials() const
{
    return IsValid() ? record.Serialize(UrlRecord::Parts::NoCredentials) : std::string();
}

std::string Url::WithCredentials(const std::string& user, const std::string& password) const
{
    // Works on a copy, so neither the key nor the credentials of this Url change. The current
    // anchor replaces the parsed fragment, and an empty anchor removes it.
    UrlRecord copy = record;
    UrlSetCredentials(&copy, user, password);
    copy.hasFragment = !anchor.empty();
    copy.fragment = anchor;
    return copy.Serialize();
}

std::string Url::Username() const
{
    std::string out;
    UrlPercentDecode(record.username, &out);
    return out;
}

std::string Url::Password() const
{
    std::string out;
    UrlPercentDecode(record.password, &out);
    return out;
}

std::string Url::LookupHost() const
{
    // "[::1]" becomes "::1". The length test keeps a lone "[" from matching as both brackets.
    size_t n = std::strlen(host);
    if (n >= 2 && host[0] == '[' && host[n - 1] == ']')
        return std::string(host + 1, n - 2);
    return host;
}

const Protocol* Url::ProtocolOf(const char* location)
{
    if (!location)
        return nullptr;
    std::string named = LeadingScheme(location);
    if (named.empty())
        return nullptr;
    const Protocol* p = ProtocolForScheme(named);
    // ProtocolForScheme answers an unlisted scheme with this one row, so comparing addresses is
    // enough.
    return p == &kOtherProtocol ? nullptr : p;
}

Resource* Url::GetIfAvail()
{
    if (!IsValid())
        return nullptr;
    // A resource once found is kept and not looked up again. One that GetArrived took in although
    // stale is therefore also what this method returns later.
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
    // SetError() stops a new fetch but does not hide a resource already held.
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
    // The pointer returned stays good only while params is unchanged.
    if (i < 0 || size_t(i) >= params.size())
        return nullptr;
    return params[size_t(i)].c_str();
}

void Url::HostAndPortStr(char* buffer, size_t size) const
{
    if (!buffer || size == 0)
        return;
    // With the http row, port 80 gives "example.com" and port 8080 gives "example.com:8080".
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
    // Copying the reason keeps the copy of an invalid Url invalid, even though error is cleared
    // below.
    invalidReason = other->invalidReason;
    record = other->record;
    scheme = other->scheme;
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
    // Steps back to the last slash. "/truc/bidule" stops at index 5 and is cut to "/truc"; "/truc"
    // and "truc" both reach index 0 and become empty.
    size_t i = n - 1;
    while (i > 0 && (*path)[i] != '/')
        i--;
    if (i == 0) {
        path->clear();
        return;
    }
    // Drops a whole run of slashes, so "/a//b" gives "/a" and not "/a/".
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
    // The result is never longer than the input, so it fits in the caller's buffer with its NUL.
    std::memcpy(path, s.c_str(), s.size() + 1);
}
