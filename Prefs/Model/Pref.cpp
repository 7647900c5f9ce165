#include "Prefs/Model/Pref.h"

#include "Platform/Core/Diag.h"
#include "Platform/Core/Path.h"
#include "Prefs/Model/Settings.h"

#include <cstdio>
#include <cstring>
#include <type_traits>
#include <unistd.h>

std::atomic<bool> Pref::defaultAlive{true};
Pref Pref::Default;

namespace {

constexpr const char* kSettingsName = "Velnor/Velnor";

// Only the values the enumerations name are taken from the file; anything
// else keeps the current value.
bool ValidNewWindowAction(int32 v) { return v >= kCloneWindow && v <= kHomePage; }
bool ValidCookieAction(int32 v) { return v >= kCookieAccept && v <= kCookieAsk; }
bool ValidRefreshCache(int32 v) { return v >= kRefreshEveryTime && v <= kRefreshNever; }
bool ValidFormWarning(int32 v) { return v >= kFormWarnNever && v <= kFormWarnAlways; }

}   // namespace

static char* Dup(const char* s)
{
    if (!s)
        return nullptr;
    size_t n = std::strlen(s) + 1;
    char* d = new char[n];
    std::memcpy(d, s, n);
    return d;
}

static void Assign(char*& field, const char* v)
{
    delete[] field;
    field = Dup(v);
}

Pref::Pref()
{
    homePage = Dup("http://velnor.example.org/");
    searchPage = Dup("http://search.example.org/");
    downloadDirectory = Dup("/boot/home/");
    for (int i = 0; i < kDisplayEncodings; i++) {
        fontFamily[i] = Dup("Dutch801 Rm BT");
        fixedFontFamily[i] = Dup("Courier10 BT");
    }
    BPath settings;
    std::string location;
    if (find_directory(B_USER_SETTINGS_DIRECTORY, &settings) == B_OK)
        location = std::string(settings.Path()) + "/Velnor/NetCache/";
    cacheLocation = Dup(location.c_str());
    Load();
}

// The other fields start at their initialisers, every string null.
Pref::Pref(const Pref& other) { CopyFrom(other); }

Pref& Pref::operator=(const Pref& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

Pref::~Pref()
{
    if (this == &Default) {
        if (!stopped)
            Save();
        defaultAlive.store(false);
    }
    MutexLocker locker(lock);
    FreeStrings();
    delete[] appDir;
    appDir = nullptr;
}

void Pref::Stop()
{
    if (stopped)
        return;
    stopped = true;
    Save();
}

void Pref::FreeStrings()
{
    for (char** s : {&homePage, &searchPage, &downloadDirectory, &httpProxyName, &ftpProxyName, &cacheLocation}) {
        delete[] *s;
        *s = nullptr;
    }
    for (int i = 0; i < kDisplayEncodings; i++) {
        delete[] fontFamily[i];
        delete[] fixedFontFamily[i];
        fontFamily[i] = fixedFontFamily[i] = nullptr;
    }
}

void Pref::CopyFrom(const Pref& o)
{
    MutexLocker locker(lock);
    FreeStrings();
    homePage = Dup(o.homePage);
    searchPage = Dup(o.searchPage);
    downloadDirectory = Dup(o.downloadDirectory);
    newWindowAction = o.newWindowAction;
    cookieAction = o.cookieAction;
    launchDownloaded = o.launchDownloaded;
    daysInGo = o.daysInGo;
    for (int i = 0; i < kDisplayEncodings; i++) {
        fontFamily[i] = Dup(o.fontFamily[i]);
        fontSize[i] = o.fontSize[i];
        fontMinSize[i] = o.fontMinSize[i];
        fixedFontFamily[i] = Dup(o.fixedFontFamily[i]);
        fixedFontSize[i] = o.fixedFontSize[i];
        fixedFontMinSize[i] = o.fixedFontMinSize[i];
    }
    showImages = o.showImages;
    showBgImages = o.showBgImages;
    showAnimations = o.showAnimations;
    underlineLinks = o.underlineLinks;
    haikuErrors = o.haikuErrors;
    useFonts = o.useFonts;
    useBgColors = o.useBgColors;
    useFgColors = o.useFgColors;
    playSounds = o.playSounds;
    flickerFree = o.flickerFree;
    useJavaScript = o.useJavaScript;
    enableProxies = o.enableProxies;
    httpProxyName = Dup(o.httpProxyName);
    httpProxyPort.store(o.httpProxyPort.load());
    ftpProxyName = Dup(o.ftpProxyName);
    ftpProxyPort = o.ftpProxyPort;
    maxConnections = o.maxConnections;
    cacheLocation = Dup(o.cacheLocation);
    refreshCache = o.refreshCache;
    cacheSize = o.cacheSize;
    unsecureFormWarning = o.unsecureFormWarning;
    warnEnterSecureSite = o.warnEnterSecureSite;
    warnLeaveSecureSite = o.warnLeaveSecureSite;
    encoding = o.encoding;
}

void Pref::Init()
{
    stopped = false;
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return;
    exe[n] = '\0';
    if (char* slash = std::strrchr(exe, '/'))
        *slash = '\0';
    {
        MutexLocker locker(lock);
        Assign(appDir, exe);
    }
    DiagOut("--- current dir %s\n", exe);
}

void Pref::Load()
{
    Settings store(kSettingsName);
    MutexLocker locker(lock);
    auto str = [&store](const char* key, char*& field) {
        const char* v = nullptr;
        if (store.FindString(key, &v) == B_OK && v)
            Assign(field, v);
    };
    auto i32 = [&store](const char* key, int& field) {
        int32 v;
        if (store.FindInt32(key, &v) == B_OK)
            field = v;
    };
    auto flag = [&store](const char* key, bool& field) {
        bool v;
        if (store.FindBool(key, &v) == B_OK)
            field = v;
    };
    // Enumerations: read as int32, kept only when the value is one of theirs.
    auto e32 = [&store](const char* key, bool (*valid)(int32), auto& field) {
        int32 v;
        if (store.FindInt32(key, &v) == B_OK && valid(v))
            field = static_cast<std::remove_reference_t<decltype(field)>>(v);
    };

    str("_homePage", homePage);
    str("_searchPage", searchPage);
    str("_downloadDirectory", downloadDirectory);
    e32("_newWindowAction", ValidNewWindowAction, newWindowAction);
    e32("_cookieAction", ValidCookieAction, cookieAction);
    flag("_launchDownloaded", launchDownloaded);
    i32("_daysInGo", daysInGo);
    char key[32];
    for (int i = 0; i < kDisplayEncodings; i++) {
        std::snprintf(key, sizeof key, "_fontFamily%d", i);
        str(key, fontFamily[i]);
        std::snprintf(key, sizeof key, "_fontSize%d", i);
        i32(key, fontSize[i]);
        std::snprintf(key, sizeof key, "_fontMinSize%d", i);
        i32(key, fontMinSize[i]);
        std::snprintf(key, sizeof key, "_fixedFontFamily%d", i);
        str(key, fixedFontFamily[i]);
        std::snprintf(key, sizeof key, "_fixedFontSize%d", i);
        i32(key, fixedFontSize[i]);
        std::snprintf(key, sizeof key, "_fixedFontMinSize%d", i);
        i32(key, fixedFontMinSize[i]);
    }
    flag("_showImages", showImages);
    flag("_showBgImages", showBgImages);
    flag("_showAnimations", showAnimations);
    flag("_underlineLinks", underlineLinks);
    flag("_haikuErrors", haikuErrors);
    flag("_useFonts", useFonts);
    flag("_useBgColors", useBgColors);
    flag("_useFgColors", useFgColors);
    flag("_playSounds", playSounds);
    flag("_flickerFree", flickerFree);
    flag("_useJavaScript", useJavaScript);
    flag("_enableProxies", enableProxies);
    str("_httpProxyName", httpProxyName);
    int proxyPort = httpProxyPort.load();
    i32("_httpProxyPort", proxyPort);
    httpProxyPort.store(proxyPort);
    str("_ftpProxyName", ftpProxyName);
    i32("_ftpProxyPort", ftpProxyPort);
    i32("_maxConnections", maxConnections);
    str("_cacheLocation", cacheLocation);
    e32("_refreshCache", ValidRefreshCache, refreshCache);
    i32("_cacheSize", cacheSize);
    e32("_unsecureFormWarning", ValidFormWarning, unsecureFormWarning);
    flag("_warnEnterSecureSite", warnEnterSecureSite);
    flag("_warnLeaveSecureSite", warnLeaveSecureSite);
    i32("_encoding", encoding);
}

void Pref::Save()
{
    // The store writes the file when it is destroyed, after the lock is
    // released.
    Settings store(kSettingsName);
    MutexLocker locker(lock);
    auto str = [&store](const char* key, const char* field) { store.SetString(key, field); };
    auto i32 = [&store](const char* key, int field) { store.SetInt32(key, field); };
    auto flag = [&store](const char* key, bool field) { store.SetBool(key, field); };

    str("_homePage", homePage);
    str("_searchPage", searchPage);
    str("_downloadDirectory", downloadDirectory);
    i32("_newWindowAction", newWindowAction);
    i32("_cookieAction", cookieAction);
    flag("_launchDownloaded", launchDownloaded);
    i32("_daysInGo", daysInGo);
    char key[32];
    for (int i = 0; i < kDisplayEncodings; i++) {
        std::snprintf(key, sizeof key, "_fontFamily%d", i);
        str(key, fontFamily[i]);
        std::snprintf(key, sizeof key, "_fontSize%d", i);
        i32(key, fontSize[i]);
        std::snprintf(key, sizeof key, "_fontMinSize%d", i);
        i32(key, fontMinSize[i]);
        std::snprintf(key, sizeof key, "_fixedFontFamily%d", i);
        str(key, fixedFontFamily[i]);
        std::snprintf(key, sizeof key, "_fixedFontSize%d", i);
        i32(key, fixedFontSize[i]);
        std::snprintf(key, sizeof key, "_fixedFontMinSize%d", i);
        i32(key, fixedFontMinSize[i]);
    }
    flag("_showImages", showImages);
    flag("_showBgImages", showBgImages);
    flag("_showAnimations", showAnimations);
    flag("_underlineLinks", underlineLinks);
    flag("_haikuErrors", haikuErrors);
    flag("_useFonts", useFonts);
    flag("_useBgColors", useBgColors);
    flag("_useFgColors", useFgColors);
    flag("_playSounds", playSounds);
    flag("_flickerFree", flickerFree);
    flag("_useJavaScript", useJavaScript);
    flag("_enableProxies", enableProxies);
    str("_httpProxyName", httpProxyName);
    i32("_httpProxyPort", httpProxyPort.load());
    str("_ftpProxyName", ftpProxyName);
    i32("_ftpProxyPort", ftpProxyPort);
    i32("_maxConnections", maxConnections);
    str("_cacheLocation", cacheLocation);
    i32("_refreshCache", refreshCache);
    i32("_cacheSize", cacheSize);
    i32("_unsecureFormWarning", unsecureFormWarning);
    flag("_warnEnterSecureSite", warnEnterSecureSite);
    flag("_warnLeaveSecureSite", warnLeaveSecureSite);
    i32("_encoding", encoding);
}

void Pref::SetHomePage(const char* v) { MutexLocker l(lock); Assign(homePage, v); }
void Pref::SetSearchPage(const char* v) { MutexLocker l(lock); Assign(searchPage, v); }
void Pref::SetDownloadDirectory(const char* v) { MutexLocker l(lock); Assign(downloadDirectory, v); }
void Pref::SetFontFamily(display_encoding e, const char* v) { MutexLocker l(lock); Assign(fontFamily[e], v); }
void Pref::SetFixedFontFamily(display_encoding e, const char* v) { MutexLocker l(lock); Assign(fixedFontFamily[e], v); }
void Pref::SetHttpProxyName(const char* v) { MutexLocker l(lock); Assign(httpProxyName, v); }
void Pref::SetFtpProxyName(const char* v) { MutexLocker l(lock); Assign(ftpProxyName, v); }
void Pref::SetCacheLocation(const char* v) { MutexLocker l(lock); Assign(cacheLocation, v); }

std::string Pref::HttpProxyNameCopy(bool* hasName) const
{
    MutexLocker l(lock);
    if (hasName)
        *hasName = httpProxyName != nullptr;
    return httpProxyName ? httpProxyName : "";
}

std::string Pref::CacheLocationCopy() const
{
    MutexLocker l(lock);
    return cacheLocation ? cacheLocation : "";
}
