#pragma once

// UrlQuery: a request as the interface or an element states it. Url: the
// request parsed and resolved against a base by the URL Standard's parser
// (UrlRecord) into protocol, user info, host, port, path and fragment, with
// its serialisation without the fragment (the cache key) and, once known,
// the Resource that holds its data. Building a Url asks the disk cache for
// the resource at once (see Cache::Retrieve).

#include "Engine/Base/StrRef.h"
#include "Engine/Forward.h"
#include "Engine/Loading/UrlRecord.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// 1 plain GET (the default), 2 GET from a form, 3 POST from a form.
typedef int32_t ProtocolMethod;
constexpr ProtocolMethod kMethodGet = 1;
constexpr ProtocolMethod kMethodFormGet = 2;
constexpr ProtocolMethod kMethodPost = 3;

// A getter stores a new resource (or null) through its out-parameter and
// returns 0 on success, -1 when it stored null.
typedef int (*UrlGetter)(Url* url, Resource** result);

struct Protocol {
    int32_t id;
    const char* name;     // with its colon, "http:"; null ends the table
    bool hasHost;         // has a host part and needs the network
    int32_t defaultPort;
    UrlGetter getter;     // null: the protocol never yields a resource
};

enum {
    kProtocolHttp = 0, kProtocolHttps = 1, kProtocolFile = 2, kProtocolMailto = 3, kProtocolFtp = 4,
    kProtocolWs = 5, kProtocolWss = 6, kProtocolOther = 8, kProtocolData = 9
};

// Rows in search order: "http:", "file:", "https:", "mailto:", "ftp:",
// "ws:", "wss:", "data:", end (id 7). ws and wss are parsed, never fetched;
// a data: URL holds its data (DataUrl) and is read as it is built.
extern const Protocol protocol_list[];
// The row of every other scheme ("tel:", "javascript:", "g:"): no host part,
// no getter; Url::Scheme() names the scheme.
extern const Protocol kOtherProtocol;

int httpGetter(Url* url, Resource** result);   // Engine/Http: "http:" and "https:"
int fileGetter(Url* url, Resource** result);

class UrlQuery {
public:
    UrlQuery();   // no name, method 1, budget 10, no parameters, empty url
    ~UrlQuery();
    UrlQuery(const UrlQuery&) = delete;
    UrlQuery& operator=(const UrlQuery&) = delete;

    void SetUrl(const char* location);   // private copy
    void SetUrl(StrRef* location);        // shares
    // A private copy of length bytes, NUL bytes included: the parser reads
    // them all (a NUL in a path is "%00"; in a host it is refused).
    void SetUrl(const char* location, size_t length);
    // The location as the parser reads it.
    std::string_view Text() const;
    const char* Url() const { return url.String(); }
    // Appends one form parameter, already encoded as the form wants it; the
    // query keeps its own copy.
    void AddParam(const char* param);

    const char* name = nullptr;   // target frame or window; not owned
    ProtocolMethod method = kMethodGet;
    int32_t redirectBudget = 10;
    int32_t nbParams = 0;
    std::vector<std::string> params;
    StrRef url;
    // A frame's navigation, not a picture or style sheet of a page: an
    // answer that is no page is saved as a download as it arrives.
    bool navigation = false;
    // A picture of a page: the largest one worth fetching (what its decoder
    // takes); its download stops there and counts towards the page's
    // picture budget (PictureBudget). 0: no picture.
    int64_t pictureLimit = 0;
    bool hasNul = false;   // set by SetUrl(location, length)
    std::string bytes;     // the location with its NUL bytes, when hasNul
    // A form's POST: its body and the body's Content-Type (empty: the
    // parameters go urlencoded). A form's submission says too whether one
    // of its values holds more than one line.
    std::string postBody;
    std::string postType;
    bool multiLine = false;
};

class Url {
public:
    Url(const char* location, const Url* base, bool queue, bool reformat);
    Url(const UrlQuery* query, const Url* base, bool queue, bool reformat);
    // Parses and resolves only: the cache is not asked, so the resource
    // stays null until GetIfAvail or GetDataNow.
    struct NoLookup {};
    Url(const UrlQuery* query, const Url* base, NoLookup);
    ~Url();
    Url(const Url&) = delete;
    Url& operator=(const Url&) = delete;

    // Null when the location could be parsed; otherwise the reason it is
    // invalid, in words ("invalid port", "port out of range", "host name
    // too long", "no host name", "forbidden character in host name",
    // "invalid IPv4 address", ...; for a data: URL built to be looked up,
    // why its data cannot be read). An invalid Url never asks the cache.
    const char* InvalidReason() const { return invalidReason; }
    bool IsValid() const { return invalidReason == nullptr; }

    Resource* GetIfAvail();   // asks Cache::Find only
    // As GetIfAvail, but a resource that is no longer fresh answers too: the
    // one a navigation fetched is shown whatever its freshness.
    Resource* GetArrived();
    Resource* GetDataNow();   // synchronous fetch unless in error
    void SetError() { error = true; }
    bool Error() const { return error; }

    // The serialised URL without its fragment, user info included: the
    // cache key, and what the download worker is sent.
    const char* String() const { return string.String() ? string.String() : ""; }
    // What a person is shown (location field, history): the serialised URL
    // with its fragment and without the password.
    std::string Shown() const;
    // The serialised URL without user info and fragment: what a proxy is
    // asked for.
    std::string WithoutCredentials() const;
    // The scheme with its colon, "http:", "tel:"; "" for an invalid Url.
    const char* Scheme() const { return scheme.c_str(); }
    const UrlRecord& Record() const { return record; }
    // The user name and password, percent-decoded; empty when none.
    std::string Username() const;
    std::string Password() const;
    bool HasCredentials() const { return record.IncludesCredentials(); }
    // The whole serialised URL (fragment included) with this user name and
    // password in place of its own.
    std::string WithCredentials(const std::string& user, const std::string& password) const;
    // The host as a name lookup takes it: without the brackets of an IPv6
    // address.
    std::string LookupHost() const;
    void ToString(char* buffer, size_t size) const;
    void ToStrRef(StrRef* out) const;
    const Protocol* GetProtocol() const { return protocol; }
    const char* Host() const { return host; }
    int32_t Port() const { return port; }
    const char* File() const { return file.c_str(); }
    const char* Anchor() const { return anchor.c_str(); }
    ProtocolMethod Method() const { return method; }
    // Built for a frame's navigation (UrlQuery::navigation).
    bool IsNavigation() const { return navigation; }
    // UrlQuery::pictureLimit: 0 unless this is a picture of a page.
    int64_t PictureLimit() const { return pictureLimit; }
    int32_t NbParams() const { return nbParams; }
    const char* ParamAt(int i) const;
    // The host alone for the protocol's default port, else "host:port".
    void HostAndPortStr(char* buffer, size_t size) const;
    void FilePart(char* buffer, size_t size) const;
    const char* Location() const { return location.String(); }
    void SetLocation(const char* l) { location.SetTo(l); }

    // Copies protocol, port, host, file, anchor and the parsed record;
    // clears resource and error; string and location are not copied.
    void CopyFrom(const Url* other);

    // The protocol row of the scheme a location names by itself (read as
    // the parser reads it), or null when it names none or one outside the
    // table.
    static const Protocol* ProtocolOf(const char* location);
    // The serialisation (without fragment) of location resolved against
    // base (may be null), without asking the cache; empty when location is
    // invalid.
    static std::string Resolve(const char* location, const Url* base);

    // The resource found or fetched for this URL. The Url holds a reference
    // to it (Resource::Acquire), so it stays valid after the cache drops it.
    Resource* GetResource() const { return resource; }
    void SetResource(Resource* r);

    const Protocol* protocol = nullptr;
    // The serialised host: lower-case ASCII (IDNA applied), a dotted IPv4
    // address, or "[...]" around an IPv6 one. A longer host is refused.
    char host[256] = {};
    int32_t port = 0;
    std::string file;     // the serialised path with any query string; unbounded
    std::string anchor;   // the serialised fragment, without "#"
    ProtocolMethod method = kMethodGet;
    bool navigation = false;
    int64_t pictureLimit = 0;
    int32_t nbParams = 0;
    std::vector<std::string> params;
    std::string postBody;   // a POST's body, from the query
    std::string postType;   // its Content-Type; empty: the parameters, urlencoded
    Resource* resource = nullptr;
    bool error = false;
    StrRef string;
    StrRef location;
    // Set by the cache for the fetch that asks whether its copy still holds
    // (If-None-Match, If-Modified-Since); empty and 0 otherwise.
    std::string ifNoneMatch;
    time_t ifModifiedSince = 0;

private:
    void _SetTo(const UrlQuery* query, const Url* base, bool queue, bool reformat);
    // Fills the fields and the canonical string; false for an invalid
    // location (then in error, with an empty string).
    bool Parse(const UrlQuery* query, const Url* base);
    // Leaves the Url invalid for invalidReason (one stderr line naming
    // given); false.
    bool MarkInvalid(const char* given);
    // The design's resolution traces (trace bit 6) for a relative reference.
    void TraceResolution(const char* given, const Url* base) const;
    const char* invalidReason = nullptr;
    UrlRecord record;
    std::string scheme;
};

// Cuts a NUL-terminated path to its directory in place: "/truc/bidule"
// gives "/truc", "/truc" gives "".
void UrlDirname(char* path);
void UrlDirname(std::string* path);
