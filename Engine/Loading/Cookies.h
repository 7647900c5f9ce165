#pragma once

// The cookie store: read from "Cookies.data" in the working directory at
// start, asked by the HTTP client for every request, appended to
// "Cookies.out" at exit. The list never changes while the program runs, so
// it is read by every fetching thread without a lock.

#include <cstdio>

class Cookie {
public:
    Cookie(const char* line, Cookie* next);
    virtual ~Cookie();
    Cookie(const Cookie&) = delete;
    Cookie& operator=(const Cookie&) = delete;

    // Whether the cookie applies to host and path; when it does and size > 0
    // writes "Cookie: name=value" into buffer (at most size bytes).
    bool match(const char* host, const char* path, char* buffer, int size) const;
    static bool hostMatchDomain(const char* host, const char* domain);
    void SaveToFile(FILE* file) const;
    static bool parseCookieFromHttp(const char* text, const char* host);

    bool IsValid() const { return name != nullptr; }

    Cookie* next = nullptr;
    long expires = 0;
    char* domain = nullptr;
    char* name = nullptr;
    char* value = nullptr;
    char* path = nullptr;
};

class CookiesMgr {
public:
    static CookiesMgr Default;

    CookiesMgr();    // loads "Cookies.data"
    ~CookiesMgr();   // appends every cookie to "Cookies.out" (see Shutdown)
    Cookie* CookiesList() const { return head; }
    // Writes "Cookies.out" now and empties the store.
    void Shutdown();
    // Reloads from another file (tests).
    void LoadFrom(const char* path);

private:
    Cookie* head = nullptr;
};
