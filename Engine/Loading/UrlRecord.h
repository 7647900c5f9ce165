#pragma once

// A URL as the WHATWG URL Standard's basic URL parser leaves it
// (https://url.spec.whatwg.org/#concept-url), and that parser. Every string
// is ASCII once parsed: user info, path, query and fragment are
// percent-encoded, the host is serialised (a lower-case ASCII domain, a
// dotted IPv4 address, "[...]" around an IPv6 address, or an opaque host of
// a non-special scheme).
//
// Threads: plain data; the parser keeps no state between calls.

#include <string>
#include <string_view>
#include <vector>

struct UrlRecord {
    std::string scheme;      // lower case, without its ':'
    std::string username;
    std::string password;
    bool hasHost = false;    // a host, possibly empty ("file:///x" has "")
    std::string host;
    int port = -1;           // -1 when none; the scheme's default is never kept
    bool opaquePath = false; // "mailto:x", "javascript:y": path is one string
    std::vector<std::string> path;
    bool hasQuery = false;
    std::string query;
    bool hasFragment = false;
    std::string fragment;

    // http, https, ws, wss, ftp and file.
    bool IsSpecial() const;
    bool IncludesCredentials() const { return !username.empty() || !password.empty(); }
    // The path as serialised: "/a/b", or the opaque path.
    std::string PathString() const;
    enum class Parts { Whole, NoFragment, NoPassword, NoCredentials };
    // The URL serialiser: Whole is the standard's href; NoFragment drops
    // the fragment; NoPassword drops the password and the fragment (what a
    // person reads, before the fragment shown); NoCredentials drops user
    // info and fragment (what a proxy is asked for).
    std::string Serialize(Parts parts = Parts::Whole) const;
};

// The default port of a special scheme, -1 for any other (file has none).
int UrlDefaultPort(std::string_view scheme);
bool UrlIsSpecialScheme(std::string_view scheme);

// Parses input (UTF-8; invalid sequences read as U+FFFD) against base
// (null: none). On failure returns false with *reason set to words a person
// can read ("invalid port", "forbidden character in host name", ...).
bool ParseUrl(std::string_view input, const UrlRecord* base, UrlRecord* url, const char** reason);

// The host parser: input is the host as written in the URL (percent-encoded
// bytes allowed); out receives the serialised host.
bool ParseUrlHost(std::string_view input, bool notSpecial, std::string* out, const char** reason);

// Sets url's user name and password from text, percent-encoded as user
// info is.
void UrlSetCredentials(UrlRecord* url, std::string_view user, std::string_view password);

// For diagnostics and files: a serialised URL without its password (as
// given when it does not parse), and whether it holds user info.
std::string UrlWithoutPassword(std::string_view serialised);
bool UrlHasCredentials(std::string_view serialised);

// Appends the percent-decoding of in to out (bytes, "%zz" kept as written).
void UrlPercentDecode(std::string_view in, std::string* out);
