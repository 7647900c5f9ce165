#pragma once

// The cookie store: read from "Cookies.data" in the working directory at
// start, asked by the HTTP client for every request, appended to
// "Cookies.out" at exit. The list never changes while the program runs, so
// it is read by every fetching thread without a lock.
//
// CookiesMgr::Default reads its file during static initialisation, before
// main, from the directory the program was started in; it needs nothing
// but the C library and the diagnostics helpers, so the order in which the
// other singletons are built does not matter to it.
//
// Cookie-file line: "domain path expires name=value", words separated by
// white space. Lines that do not yield a usable cookie (fewer than four
// words, a word longer than its read buffer, an expiry that is not a
// number, control bytes in the name or value) are skipped with one line on
// standard error.

#include <cstdio>

class Cookie {
public:
    // Read buffer sizes of the cookie file: a line, and the words.
    static constexpr int kLineBuffer = 8192;
    static constexpr int kDomainBuffer = 200;
    static constexpr int kPathBuffer = 100;
    static constexpr int kNameValueBuffer = 8192;

    // Parses one cookie-file line; on failure IsValid() is false and
    // Error() says why.
    Cookie(const char* line, Cookie* next);
    virtual ~Cookie();
    Cookie(const Cookie&) = delete;
    Cookie& operator=(const Cookie&) = delete;

    // Whether the cookie applies to host and path: its path is a prefix of
    // the request path, its domain matches host (hostMatchDomain) and it has
    // not expired (a positive expiry time in the past). When it does and
    // size > 0 writes "Cookie: name=value" into buffer (at most size bytes).
    bool match(const char* host, const char* path, char* buffer, int size) const;
    // The cookie domain rule: domain (a leading "." ignored) equals host, or
    // is a suffix of it that starts right after a "."; ignoring case. So
    // "example.com" matches "www.example.com" but not "badexample.com".
    static bool hostMatchDomain(const char* host, const char* domain);
    // One output line, "domain path expires name=value\n"; the expiry is
    // written whole (a long).
    void SaveToFile(FILE* file) const;
    // Checks a Set-Cookie value and reports it; stores nothing.
    static bool parseCookieFromHttp(const char* text, const char* host);

    bool IsValid() const { return name != nullptr; }
    const char* Error() const { return error; }

    Cookie* next = nullptr;
    long expires = 0;
    char* domain = nullptr;
    char* name = nullptr;
    char* value = nullptr;
    char* path = nullptr;

private:
    const char* error = nullptr;   // a literal
};

class CookiesMgr {
public:
    static CookiesMgr Default;

    CookiesMgr();    // loads "Cookies.data"
    ~CookiesMgr();   // appends every cookie to "Cookies.out" (see Shutdown)
    CookiesMgr(const CookiesMgr&) = delete;
    CookiesMgr& operator=(const CookiesMgr&) = delete;
    Cookie* CookiesList() const { return head; }
    // Appends every cookie to "Cookies.out" in the working directory
    // (created with mode 0600) and empties the store. Later calls (and the
    // destructor) find the store empty and write nothing.
    void Shutdown();
    // Appends the cookies to the file at path and empties the store.
    void WriteTo(const char* path);
    // Replaces the store by the cookies of another file (tests). The file's
    // cookies end up in reverse order, as at start.
    void LoadFrom(const char* path);
    // Drops every cookie without writing it.
    void Clear();

private:
    Cookie* head = nullptr;
};
