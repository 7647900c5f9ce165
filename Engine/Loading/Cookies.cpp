/*
 * Keeps the cookies and the per-site answers in memory, under one lock, between loading at Start
 * and saving at Shutdown. A Set-Cookie value goes through ParseSetCookie, MakeCookie (rules that
 * need the sending host), the checks against stored cookies, Admit (preference or a person) and
 * StoreLocked, which replaces or appends and then evicts. CookieHeader picks and orders what a
 * request carries. Methods ending in Locked expect the caller to hold the lock; it is released
 * while files are read or written and while a person is asked.
 */
#include "Engine/Loading/Cookies.h"

#include "Engine/Base/Trace.h"
#include "Engine/Loading/CookieAsker.h"
#include "Engine/Loading/PublicSuffix.h"
#include "Engine/Loading/Url.h"
#include "Platform/Core/Path.h"
#include "Platform/Core/StateFile.h"
#include "Prefs/Model/Pref.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

CookiesMgr CookiesMgr::Default;

namespace {

constexpr const char* kWorkingFile = "Cookies.data";
constexpr const char* kStoreName = "Velnor/Cookies.data";
constexpr const char* kSitesName = "Velnor/CookieSites";

bool StartsWithNoCase(const std::string& s, const char* prefix)
{
    return strncasecmp(s.c_str(), prefix, std::strlen(prefix)) == 0;
}

bool Exists(const char* path)
{
    struct stat st;
    return lstat(path, &st) == 0;
}

// The settings folder's file name, the folder made (0700) when make is set.
std::string SettingsFile(const char* name, bool make)
{
    BPath settings;
    if (find_directory(B_USER_SETTINGS_DIRECTORY, &settings, make) != B_OK)
        return std::string();
    std::string path = std::string(settings.Path()) + "/" + name;
    // The name holds a subfolder, so the folder to make is what precedes the last "/". Callers
    // that just want the path pass make as false and create nothing.
    if (make)
        create_directory(path.substr(0, path.rfind('/')).c_str(), 0700);
    return path;
}

// Writes text to path through a temporary file beside it, so a run that
// stops half way never leaves half a file, and a link at path is replaced,
// never followed.
bool WriteWhole(const std::string& path, const std::string& text)
{
    std::string temp = path + ".new";
    FILE* out = OpenPrivateStream(temp.c_str(), O_TRUNC, "w");
    if (!out) {
        DiagErr("Could not write cookie file %s: %s\n", temp.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // fclose comes first in the expression so that the stream is closed even after a short write;
    // it also reports buffered bytes that fail to reach the file only then.
    ok = std::fclose(out) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        DiagErr("Could not write cookie file %s: %s\n", path.c_str(), std::strerror(errno));
        unlink(temp.c_str());
        return false;
    }
    return true;
}

std::string Lifetime(const Cookie& c)
{
    if (!c.persistent)
        return "for this session";
    if (c.expires == 0)
        return "with no expiry";
    char text[64];
    time_t when = time_t(c.expires);
    struct tm t {};
    gmtime_r(&when, &t);
    std::strftime(text, sizeof text, "until %Y-%m-%d %H:%M:%S UTC", &t);
    return text;
}

}   // namespace

CookieTarget CookieTarget::Of(const Url* url)
{
    // Without a URL the host stays empty, and MakeCookie then refuses the cookie, with or without
    // a Domain.
    CookieTarget t;
    if (!url)
        return t;
    t.host = url->Host();
    for (char& c : t.host)
        c = char(std::tolower((unsigned char)c));
    t.path = url->File();
    // Path matching and the default path work without the query: "/a/b?x=/c/d" must give "/a/b",
    // or DefaultPath would cut at a slash inside the query.
    size_t query = t.path.find_first_of("?#");
    if (query != std::string::npos)
        t.path.erase(query);
    if (t.path.empty())
        t.path = "/";
    const Protocol* p = url->GetProtocol();
    t.secure = p && p->id == kProtocolHttps;
    return t;
}

CookiesMgr::~CookiesMgr() { Shutdown(); }

std::string CookiesMgr::StoreFilePath() { return SettingsFile(kStoreName, false); }
std::string CookiesMgr::SitesFilePath() { return SettingsFile(kSitesName, false); }

void CookiesMgr::Start()
{
    {
        MutexLocker locker(lock);
        // Shutdown writes the files only when this is set, so a manager that was never started
        // does not replace them with its empty lists.
        started = true;
    }
    std::string store = StoreFilePath();
    if (!store.empty())
        LoadFrom(store.c_str(), Cookie::kFromStoreFile);
    // The working folder's file, unless it is the store's own (a run
    // started in the settings folder).
    struct stat a, b;
    // Device and inode together identify a file, and stat follows links, so a link to the store is
    // recognised too. Loading it again would mark the same cookies kFromWorkingFile, and WriteTo
    // would then leave them out of the store.
    bool same = !store.empty() && stat(store.c_str(), &a) == 0 && stat(kWorkingFile, &b) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino;
    // Loaded second, so for a cookie found in both files the working folder's value stands.
    if (!same)
        LoadFrom(kWorkingFile, Cookie::kFromWorkingFile);
    std::string sites = SitesFilePath();
    if (!sites.empty())
        LoadSites(sites.c_str());
}

void CookiesMgr::Shutdown()
{
    {
        MutexLocker locker(lock);
        // The destructor calls this again after an explicit call; with started already false, that
        // second pass writes nothing.
        if (!started) {
            cookies.clear();
            return;
        }
        started = false;
    }
    std::string store = SettingsFile(kStoreName, true);
    if (!store.empty())
        WriteTo(store.c_str());
    std::string sites = SettingsFile(kSitesName, true);
    if (!sites.empty())
        WriteSites(sites.c_str());
    MutexLocker locker(lock);
    cookies.clear();
}

bool CookiesMgr::LoadFrom(const char* path, Cookie::Origin origin)
{
    FILE* in = OpenRegularStream(path);
    if (!in) {
        if (errno == ENOENT)
            return true;
        DiagErr("Could not read cookie file %s: %s\n", path, std::strerror(errno));
        return false;
    }
    const int64_t now = int64_t(std::time(nullptr));
    std::string text;
    int number = 0;
    int skipped = 0;
    int firstNumber = 0;
    std::string firstReason;
    bool cut, nul;
    std::vector<Cookie> read;
    while (ReadStateLine(in, &text, Cookie::kLineBuffer - 1, &cut, &nul)) {
        number++;
        const char* why = nullptr;
        Cookie c;
        if (cut)
            why = "longer than 8191 bytes";
        else if (nul)
            why = "a NUL byte";
        else if (text.empty() || text[0] == '#')
            continue;
        if (why || !Cookie::FromLine(text.c_str(), &c, &why)) {
            // A file of junk is reported in one line, not one per line.
            if (skipped++ == 0) {
                firstNumber = number;
                firstReason = why;
            }
            continue;
        }
        // A cookie whose time has passed is dropped now, never sent.
        if (c.Expired(now))
            continue;
        c.origin = origin;
        // The cookie line holds no creation time, so the loading time stands in; order keeps the
        // file's sequence among cookies loaded together.
        c.creation = now;
        read.push_back(std::move(c));
    }
    std::fclose(in);
    if (skipped > 0)
        DiagErr("%s: %d line%s skipped, the first (line %d): %s\n", path, skipped, skipped == 1 ? "" : "s",
            firstNumber, firstReason.c_str());
    // The file is read without the lock and its cookies are stored in one hold of it, so other
    // threads do not see a half-loaded file.
    MutexLocker locker(lock);
    for (Cookie& c : read)
        StoreLocked(std::move(c), now);
    return true;
}

bool CookiesMgr::WriteTo(const char* path)
{
    const int64_t now = int64_t(std::time(nullptr));
    std::string text;
    int unwritable = 0;
    {
        MutexLocker locker(lock);
        for (const Cookie& c : cookies) {
            if (!c.persistent || c.origin == Cookie::kFromWorkingFile || c.Expired(now))
                continue;
            std::string line;
            if (c.ToLine(&line))
                text += line;
            else
                unwritable++;
        }
    }
    if (unwritable > 0)
        DiagErr("CookiesMgr::WriteTo: %d cookie%s not kept: white space or a word too long for the file\n",
            unwritable, unwritable == 1 ? "" : "s");
    // Nothing to keep and nothing kept before: no file is made.
    if (text.empty() && !Exists(path))
        return true;
    // Empty text is still written over an existing file; otherwise cookies removed during the run
    // would come back at the next start.
    return WriteWhole(path, text);
}

bool CookiesMgr::LoadSites(const char* path)
{
    FILE* in = OpenRegularStream(path);
    if (!in) {
        if (errno == ENOENT)
            return true;
        DiagErr("Could not read cookie file %s: %s\n", path, std::strerror(errno));
        return false;
    }
    std::map<std::string, bool> read;
    std::string text;
    bool cut, nul;
    int skipped = 0;
    int number = 0;
    int firstNumber = 0;
    while (ReadStateLine(in, &text, 1023, &cut, &nul)) {
        number++;
        char site[256];
        char answer[16];
        // The widths leave room for the terminating NUL. A site of more than 255 bytes is split by
        // sscanf and its rest is then tested as the answer, which normally gets the line skipped.
        // Words after the second are ignored.
        if (!cut && !nul && std::sscanf(text.c_str(), "%255s %15s", site, answer) == 2
            && (std::strcmp(answer, "accept") == 0 || std::strcmp(answer, "reject") == 0)) {
            read[site] = std::strcmp(answer, "accept") == 0;
        } else if (!text.empty() && skipped++ == 0) {
            firstNumber = number;
        }
    }
    std::fclose(in);
    if (skipped > 0)
        DiagErr("%s: %d line%s skipped, the first (line %d): not \"site accept\" or \"site reject\"\n", path, skipped,
            skipped == 1 ? "" : "s", firstNumber);
    MutexLocker locker(lock);
    for (auto& [site, accept] : read)
        siteAnswers[site] = accept;
    return true;
}

bool CookiesMgr::WriteSites(const char* path)
{
    std::string text;
    {
        MutexLocker locker(lock);
        for (auto& [site, accept] : siteAnswers)
            text += site + (accept ? " accept\n" : " reject\n");
    }
    if (text.empty() && !Exists(path))
        return true;
    return WriteWhole(path, text);
}

// Fills *out from the parsed attributes and the request they came with. On refusal *why holds the
// reason and *out may be half filled. It touches no cookie already stored, so it runs without the
// lock.
bool CookiesMgr::MakeCookie(const CookieTarget& target, const SetCookie& parsed, int64_t now, Cookie* out,
    const char** why)
{
    Cookie& c = *out;
    c = Cookie();
    c.name = parsed.name;
    c.value = parsed.value;
    std::string domain = parsed.domain;
    // RFC 6265bis 5.7: a public suffix is refused as a Domain unless it is
    // the host itself, which then gets a host-only cookie.
    if (!domain.empty() && IsPublicSuffix(domain)) {
        if (domain != target.host) {
            *why = "its domain is a public suffix";
            return false;
        }
        domain.clear();
    }
    if (!domain.empty()) {
        if (!DomainMatch(target.host, domain)) {
            *why = "its domain does not match the host";
            return false;
        }
        c.domain = domain;
    } else {
        c.domain = target.host;
        c.hostOnly = true;
    }
    if (c.domain.empty()) {
        *why = "no host";
        return false;
    }
    c.path = parsed.path.empty() ? DefaultPath(target.path) : parsed.path;
    c.secure = parsed.secure;
    if (c.secure && !target.secure) {
        *why = "Secure from a page that is not https";
        return false;
    }
    // A cookie without a name is sent as its value alone: it must not pass
    // for one of the prefixed names.
    if (c.name.empty() && (StartsWithNoCase(c.value, "__Secure-") || StartsWithNoCase(c.value, "__Host-"))) {
        *why = "no name and a value that starts like a __Secure- or __Host- name";
        return false;
    }
    if (StartsWithNoCase(c.name, "__Secure-") && !c.secure) {
        *why = "a __Secure- name without Secure";
        return false;
    }
    if (StartsWithNoCase(c.name, "__Host-") && (!c.secure || !c.hostOnly || c.path != "/")) {
        *why = "a __Host- name without Secure, with a Domain or with a Path other than /";
        return false;
    }
    if (parsed.hasExpiry) {
        c.persistent = true;
        // 0 stands for "no expiry": a time that early is simply past.
        c.expires = parsed.expires <= 0 ? 1 : parsed.expires;
    }
    c.httpOnly = parsed.httpOnly;
    c.sameSite = parsed.sameSite;
    c.creation = now;
    c.origin = Cookie::kFromServer;
    *why = nullptr;
    return true;
}

int CookiesMgr::FindLocked(const Cookie& like) const
{
    for (size_t i = 0; i < cookies.size(); i++) {
        const Cookie& c = cookies[i];
        // hostOnly is part of a cookie's identity: one set by example.com without a Domain and one
        // set with Domain=example.com are stored side by side.
        if (c.name == like.name && c.domain == like.domain && c.path == like.path && c.hostOnly == like.hostOnly)
            return int(i);
    }
    return -1;
}

bool CookiesMgr::ShadowsSecureLocked(const Cookie& n) const
{
    for (const Cookie& c : cookies)
        if (c.secure && c.name == n.name && (DomainMatch(c.domain, n.domain) || DomainMatch(n.domain, c.domain))
            && PathMatch(n.path, c.path))
            return true;
    return false;
}

void CookiesMgr::StoreLocked(Cookie c, int64_t now)
{
    // The site is worked out here, where loaded and received cookies both pass, because eviction
    // and RemoveSite go by it.
    c.site = SiteOf(c.domain);
    int old = FindLocked(c);
    if (old >= 0) {
        // A cookie replaced keeps its place: it was created then.
        c.creation = cookies[size_t(old)].creation;
        c.order = cookies[size_t(old)].order;
        // Overwritten in place: the vector stays in creation order, which TrimLocked relies on,
        // and the count does not grow, so nothing needs evicting.
        cookies[size_t(old)] = std::move(c);
        return;
    }
    c.order = nextOrder++;
    std::string site = c.site;
    cookies.push_back(std::move(c));
    EvictLocked(site, now);
}

// The per-site limit is applied before the total, so a site that sets many cookies loses its own
// before other sites lose theirs.
void CookiesMgr::EvictLocked(const std::string& site, int64_t now)
{
    // Cookies whose time has passed go before any other.
    TrimLocked(&site, kMaxPerSite, true, now);
    TrimLocked(&site, kMaxPerSite, false, now);
    TrimLocked(nullptr, kMaxCookies, true, now);
    TrimLocked(nullptr, kMaxCookies, false, now);
}

// Removes matching cookies from the oldest on until no more than limit are left; a null site means
// the whole store. With expiredOnly the count may stay above the limit, and the call that follows
// without it finishes the job.
void CookiesMgr::TrimLocked(const std::string* site, size_t limit, bool expiredOnly, int64_t now)
{
    size_t n = 0;
    for (const Cookie& c : cookies)
        n += !site || c.site == *site;
    // The vector is in creation order: the oldest come first.
    for (size_t i = 0; i < cookies.size() && n > limit;) {
        const Cookie& c = cookies[i];
        if ((!site || c.site == *site) && (!expiredOnly || c.Expired(now))) {
            // After an erase the next cookie moves to i, so i advances only when one is kept. c
            // refers into the vector and must not be used past this point.
            cookies.erase(cookies.begin() + long(i));
            n--;
        } else {
            i++;
        }
    }
}

// Called without the lock, since it takes it below and may wait for a person. Every false return
// sets *why, which SetFromHttp tests in place of the result.
bool CookiesMgr::Admit(const CookieTarget& target, const Cookie& c, const char** why)
{
    cookie_action action = Pref::DefaultAlive() ? Pref::Default.CookieActionCopy() : kCookieAccept;
    if (action == kCookieAccept)
        return true;
    if (action == kCookieReject) {
        *why = "the preference refuses new cookies";
        return false;
    }
    std::shared_ptr<CookieAsker> ask;
    std::string site = SiteOf(c.domain);
    {
        MutexLocker locker(lock);
        // The person let this one in before: a new value is no new cookie.
        if (FindLocked(c) >= 0)
            return true;
        auto known = siteAnswers.find(site);
        if (known != siteAnswers.end()) {
            if (!known->second)
                *why = "the site's cookies are refused";
            return known->second;
        }
        // The shared pointer is copied so that the asker outlives this question even if SetAsker
        // replaces it meanwhile.
        ask = asker;
    }
    if (!ask) {
        *why = "the preference says Ask and there is no window to ask in";
        return false;
    }
    CookieQuestion q;
    q.site = site;
    q.host = target.host;
    q.name = c.name;
    q.value = c.value;
    q.domain = c.domain;
    q.path = c.path;
    q.session = !c.persistent;
    q.expires = c.expires;
    q.secure = c.secure;
    bool remember = false;
    // No lock is held here, so other threads can go on using the store while the person decides;
    // RememberAnswer takes it for itself.
    bool accept = ask->Ask(q, &remember) == CookieAnswer::kAccept;
    if (remember)
        RememberAnswer(site, accept);
    if (!accept)
        *why = "refused when asked";
    return accept;
}

CookiesMgr::Outcome CookiesMgr::SetFromHttp(const CookieTarget& target, const std::string& value, int64_t now)
{
    SetCookie parsed;
    const char* why = nullptr;
    Cookie c;
    if (!ParseSetCookie(value.data(), value.size(), now, &parsed, &why)
        || !MakeCookie(target, parsed, now, &c, &why)) {
        DiagErr("Cookie %s from %s refused: %s\n", parsed.name.c_str(), target.host.c_str(), why);
        return Outcome::kRefused;
    }
    {
        MutexLocker locker(lock);
        // RFC 6265bis 5.7: a page that is not https leaves Secure cookies
        // alone: it neither replaces nor deletes nor shadows one.
        if (!c.secure && !target.secure && ShadowsSecureLocked(c)) {
            why = "a Secure cookie of that name is stored and the page is not https";
        } else if (c.Expired(now)) {
            // A cookie that arrives already expired is a deletion: it takes away the stored cookie
            // of the same identity or, with none stored, does nothing. Either way it returns
            // before Admit, so nobody is asked about it.
            int old = FindLocked(c);
            if (old < 0)
                return Outcome::kIgnored;
            cookies.erase(cookies.begin() + old);
            return Outcome::kDeleted;
        }
    }
    if (!why)
        Admit(target, c, &why);
    if (why) {
        DiagErr("Cookie %s from %s refused: %s\n", c.name.c_str(), target.host.c_str(), why);
        return Outcome::kRefused;
    }
    if (TraceOn(kTraceHttp))
        DiagOut("Set-Cookie: cookie %s domain %s path %s %s\n", c.name.c_str(), c.domain.c_str(), c.path.c_str(),
            Lifetime(c).c_str());
    // The lock was released for Admit, so StoreLocked looks the cookie up afresh; an index found
    // earlier could be out of date.
    MutexLocker locker(lock);
    StoreLocked(std::move(c), now);
    return Outcome::kStored;
}

void CookiesMgr::TakeFromResponse(const CookieTarget& target, const std::vector<std::string>& values)
{
    // One time serves the whole response, and values are taken in order, so a later one for the
    // same cookie replaces an earlier one.
    const int64_t now = int64_t(std::time(nullptr));
    for (const std::string& v : values)
        SetFromHttp(target, v, now);
}

std::string CookiesMgr::CookieHeader(const CookieTarget& target, int64_t now)
{
    MutexLocker locker(lock);
    // The pointers lead into cookies and stay valid because the lock is held until the line is
    // built.
    std::vector<const Cookie*> sent;
    for (const Cookie& c : cookies)
        if (c.AppliesTo(target.host, target.path, target.secure, now))
            sent.push_back(&c);
    // RFC 6265 5.4: longer paths first, then the earlier created.
    std::stable_sort(sent.begin(), sent.end(), [](const Cookie* a, const Cookie* b) {
        if (a->path.size() != b->path.size())
            return a->path.size() > b->path.size();
        if (a->creation != b->creation)
            return a->creation < b->creation;
        return a->order < b->order;
    });
    std::string line;
    for (const Cookie* c : sent) {
        std::string pair = c->Pair();
        size_t more = (line.empty() ? 0 : 2) + pair.size();
        if (line.size() + more > kMaxHeaderBytes) {
            DiagErr("CookiesMgr::CookieHeader: cookies for %s over %zu bytes, the rest not sent\n",
                target.host.c_str(), kMaxHeaderBytes);
            // Stops instead of trying shorter pairs further on, so what is left out is what sorts
            // last.
            break;
        }
        if (!line.empty())
            line += "; ";
        line += pair;
    }
    return line;
}

std::vector<Cookie> CookiesMgr::Cookies() const
{
    MutexLocker locker(lock);
    return cookies;
}

bool CookiesMgr::Remove(const std::string& name, const std::string& domain, const std::string& path)
{
    MutexLocker locker(lock);
    for (size_t i = 0; i < cookies.size(); i++) {
        if (cookies[i].name == name && cookies[i].domain == domain && cookies[i].path == path) {
            cookies.erase(cookies.begin() + long(i));
            return true;
        }
    }
    return false;
}

void CookiesMgr::RemoveSite(const std::string& site)
{
    MutexLocker locker(lock);
    cookies.erase(std::remove_if(cookies.begin(), cookies.end(), [&](const Cookie& c) { return c.site == site; }),
        cookies.end());
    // The remembered answer goes too, so under the Ask preference a new cookie from the site
    // raises the question again. Clear, by contrast, keeps the answers.
    siteAnswers.erase(site);
}

void CookiesMgr::Clear()
{
    MutexLocker locker(lock);
    cookies.clear();
}

std::map<std::string, bool> CookiesMgr::SiteAnswers() const
{
    MutexLocker locker(lock);
    return siteAnswers;
}

void CookiesMgr::RememberAnswer(const std::string& site, bool accept)
{
    MutexLocker locker(lock);
    siteAnswers[site] = accept;
}

void CookiesMgr::SetAsker(std::shared_ptr<CookieAsker> a)
{
    MutexLocker locker(lock);
    // A null pointer takes the asker away; under Ask, Admit then refuses new cookies from sites
    // without a remembered answer.
    asker = std::move(a);
}
