#pragma once

// CookiesMgr: the cookie store. The HTTP client hands it the Set-Cookie
// values of every response (TakeFromResponse) and asks it for the Cookie
// line of every request (CookieHeader).
//
// A Set-Cookie value is read as RFC 6265bis says (SetCookie.h) and stored
// unless it is refused, with one line on standard error naming the cookie
// (never its value), the host and why: a Domain the host is not in, or
// that is a public suffix (PublicSuffix.h); Secure from a page that is not
// https; a name starting "__Secure-" without Secure, or "__Host-" without
// Secure, with a Domain or with a Path other than "/" (or a cookie without
// a name whose value starts so, which would be sent alike); a cookie that is not
// Secure, sent over http, with the name of a Secure cookie whose domain and
// path it overlaps (it would shadow or replace it); and the preference
// "When a new cookie is received": Reject refuses every cookie, Ask puts
// the question to the asker the user interface installed (SetAsker) unless
// the person's answer for the site is remembered or the cookie only
// updates one already stored. Without an asker Ask counts as Reject. An
// expiry in the past deletes the cookie of the same name, domain and path,
// whatever the preference.
//
// At most kMaxPerSite cookies per site (registrable domain) and
// kMaxCookies in all: past either, the oldest go first.
//
// A request gets the cookies that apply (domain, path, Secure, expiry),
// longer paths first and, among equal paths, the earlier created first, in
// one "Cookie" line of at most kMaxHeaderBytes.
//
// Files. Start reads the store's file, Cookies.data in the settings folder
// ($XDG_CONFIG_HOME/Velnor/), and then Cookies.data of the working folder
// when there is one (its cookies replace those of the same name, domain
// and path). Shutdown writes the store's file again whole (through a
// temporary file, mode 0600) with every cookie that has an expiry still to
// come or was read from it: cookies without an expiry from servers (session
// cookies) end with the run, and the working folder's file is only read.
// The line format is Cookie::FromLine's. A file that is missing is no
// fault; one that exists but cannot be read gives "Could not read cookie
// file" with the reason. Lines that yield no cookie are skipped and
// reported in one line per file: how many, and the first of them.
//
// The answers a person asked to remember are kept beside it, in
// CookieSites: one line per site, "site accept" or "site reject".
//
// Threads: every download worker and window thread calls it at once; one
// lock guards the store. The asker is called without it.

#include "Engine/Forward.h"
#include "Engine/Loading/Cookie.h"
#include "Platform/Core/Mutex.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CookieAsker;

// What a request or response is to the store.
struct CookieTarget {
    std::string host;     // lower case
    std::string path;     // the path without the query
    bool secure = false;  // https

    static CookieTarget Of(const Url* url);
};

class CookiesMgr {
public:
    static CookiesMgr Default;

    static constexpr size_t kMaxPerSite = 50;
    static constexpr size_t kMaxCookies = 3000;
    static constexpr size_t kMaxHeaderBytes = 8192;

    CookiesMgr() = default;
    ~CookiesMgr();   // Shutdown
    CookiesMgr(const CookiesMgr&) = delete;
    CookiesMgr& operator=(const CookiesMgr&) = delete;

    // Application start: the files (see above). The exit write is armed.
    void Start();
    // The exit write, once after Start: the store's file and the remembered
    // answers; then the store is emptied. Without Start it writes nothing.
    void Shutdown();

    enum class Outcome { kStored, kDeleted, kRefused, kIgnored };
    // Every Set-Cookie value of one response, in the order received.
    void TakeFromResponse(const CookieTarget& target, const std::vector<std::string>& values);
    // One value, received at now (seconds since the epoch).
    Outcome SetFromHttp(const CookieTarget& target, const std::string& value, int64_t now);

    // The value of the Cookie line for a request at now ("a=1; b=2"), empty
    // when no cookie applies.
    std::string CookieHeader(const CookieTarget& target, int64_t now);

    // A copy of every cookie, in creation order (the cookies window).
    std::vector<Cookie> Cookies() const;
    // Drops the cookie of that name, domain and path; false when none.
    bool Remove(const std::string& name, const std::string& domain, const std::string& path);
    // Drops every cookie of the site and the answer remembered for it.
    void RemoveSite(const std::string& site);
    // Drops every cookie (Edit > Clear Cookies); remembered answers stay.
    void Clear();

    // The remembered answers: site to true for accept.
    std::map<std::string, bool> SiteAnswers() const;
    void RememberAnswer(const std::string& site, bool accept);

    // Installs the asker for the Ask preference (null: none). The store
    // keeps it alive while a question is asked.
    void SetAsker(std::shared_ptr<CookieAsker> asker);

    // Adds the cookies of a cookie file (tests; Start reads both files so).
    // False when the file exists and cannot be read.
    bool LoadFrom(const char* path, Cookie::Origin origin);
    // Rewrites path with the cookies Shutdown keeps; false on failure.
    bool WriteTo(const char* path);
    // The store's file and the remembered answers' file.
    static std::string StoreFilePath();
    static std::string SitesFilePath();

private:
    // Turns what a response said into the cookie it makes; false with *why.
    static bool MakeCookie(const CookieTarget& target, const SetCookie& parsed, int64_t now, Cookie* out,
        const char** why);
    // The index of the cookie of that name, domain, path (and host-only
    // flag when hostOnly is given), or -1.
    int FindLocked(const Cookie& like) const VN_REQUIRES(lock);
    bool ShadowsSecureLocked(const Cookie& c) const VN_REQUIRES(lock);
    // Adds or replaces c, then keeps the limits at now.
    void StoreLocked(Cookie c, int64_t now) VN_REQUIRES(lock);
    void EvictLocked(const std::string& site, int64_t now) VN_REQUIRES(lock);
    // Drops the oldest cookies of site (of every site when null), only
    // expired ones when expiredOnly, while more than limit are left.
    void TrimLocked(const std::string* site, size_t limit, bool expiredOnly, int64_t now) VN_REQUIRES(lock);
    // Whether the preference lets c in; may ask (the lock is let go then).
    bool Admit(const CookieTarget& target, const Cookie& c, const char** why) VN_EXCLUDES(lock);
    bool LoadSites(const char* path);
    bool WriteSites(const char* path);

    mutable Mutex lock;
    std::vector<Cookie> cookies VN_GUARDED_BY(lock);   // in creation order
    uint64_t nextOrder VN_GUARDED_BY(lock) = 1;
    std::map<std::string, bool> siteAnswers VN_GUARDED_BY(lock);
    std::shared_ptr<CookieAsker> asker VN_GUARDED_BY(lock);
    bool started VN_GUARDED_BY(lock) = false;
};
