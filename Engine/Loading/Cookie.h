#pragma once

// One stored cookie, the matching rules of RFC 6265 (domain match 5.1.3,
// default path and path match 5.1.4), and the cookie file's line.
//
// Cookie-file line: "domain path expires name=value [flags]", words
// separated by white space. domain is the domain the cookie applies to (a
// leading "." is ignored; it matches the domain and every host under it);
// path is the path it applies to; expires is in seconds since the epoch, 0
// for none; everything of the fourth word up to its first "=" is the name,
// the rest the value. The optional fifth word keeps what the four cannot:
// "secure", "httponly", "hostonly" (only the host itself, not the hosts
// under it) and "samesite=strict|lax|none", joined by ";". Readers that take
// four words read the line as the same cookie, only less restricted.
//
// Lines that do not yield a usable cookie (fewer than four words, a word
// longer than its read buffer, an expiry that is not a number, control
// bytes in the name or value) are refused with the reason.

#include "Engine/Loading/SetCookie.h"

#include <cstdint>
#include <string>

struct Cookie {
    // Read buffer sizes of the cookie file: a line, and the words.
    static constexpr int kLineBuffer = 8192;
    static constexpr int kDomainBuffer = 200;
    static constexpr int kPathBuffer = 100;
    static constexpr int kNameValueBuffer = 8192;

    // Where the cookie came from; a cookie of the working folder's file
    // stays that file's and is never written to the store's file.
    enum Origin : uint8_t { kFromServer, kFromStoreFile, kFromWorkingFile };

    std::string name;
    std::string value;
    std::string domain;    // lower case, no leading "."
    std::string site;      // the registrable domain of domain (the store fills it in)
    std::string path;
    int64_t expires = 0;   // seconds since the epoch; 0: none
    int64_t creation = 0;  // seconds since the epoch
    uint64_t order = 0;    // creation order in the store (ties of creation)
    bool persistent = false;   // kept across runs (an expiry, or read from a file)
    bool hostOnly = false;     // the host itself only, not the hosts under it
    bool secure = false;       // sent over https only
    bool httpOnly = false;
    SameSite sameSite = SameSite::kDefault;
    Origin origin = kFromServer;

    bool Expired(int64_t now) const { return expires != 0 && expires <= now; }
    // Whether the cookie goes with a request to host (lower case) and path
    // (without the query), over https when secure, at now.
    bool AppliesTo(const std::string& host, const std::string& requestPath, bool secureRequest, int64_t now) const;
    // "name=value", or the value alone for a cookie without a name.
    std::string Pair() const;

    // Parses one cookie-file line; false with *why (a literal) otherwise.
    static bool FromLine(const char* line, Cookie* out, const char** why);
    // The file line with its line feed; false (nothing written) for a cookie
    // whose words the line cannot hold: white space in the name or value,
    // or a word longer than its read buffer.
    bool ToLine(std::string* line) const;
};

// RFC 6265 5.1.3: host equals domain, or ends with "." followed by domain
// and is a name, not an IP address. Both lower case.
bool DomainMatch(const std::string& host, const std::string& domain);
// RFC 6265 5.1.4: the paths are equal, or cookiePath is a prefix of
// requestPath ending with "/" or followed by "/" there. So "/a" matches
// "/a" and "/a/b" but not "/abc".
bool PathMatch(const std::string& requestPath, const std::string& cookiePath);
// RFC 6265 5.1.4: the directory of the request path ("/a/b" gives "/a";
// "/a", "" and a path not starting with "/" give "/").
std::string DefaultPath(const std::string& requestPath);
