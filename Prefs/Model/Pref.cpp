#include "Prefs/Model/Pref.h"

#include "Platform/Core/Diag.h"
#include "Platform/Core/Path.h"
#include "Prefs/Model/Settings.h"

#include <cstdio>
#include <cstring>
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
    // Empty: the start page shipped with the browser (the application
    // knows where it is); a page the user sets is kept.
    homePage = Dup("");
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
    // The other object's worker-read strings are taken under its own lock,
    // before this one's is held: never both locks at once.
    char* proxyName;
    char* location;
    {
        MutexLocker other(o.lock);
        proxyName = Dup(o.httpProxyName);
        location = Dup(o.cacheLocation);
    }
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
    httpProxyName = proxyName;
    httpProxyPort.store(o.httpProxyPort.load());
    ftpProxyName = Dup(o.ftpProxyName);
    ftpProxyPort = o.ftpProxyPort;
    maxConnections = o.maxConnections;
    cacheLocation = location;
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
    KnownOutput(KnownStream::kOut, "--- current dir %s\n", exe);
}

// Every stored field with its key, in the order of the settings file. The
// visitor is called as visit(key, field) for strings (char*&), numbers
// (int&), flags (bool&) and the atomic proxy port, and as visit(key, field,
// valid) for enumerations, with the test of the values they name.
template <typename Visitor>
void Pref::VisitStoredFields(Visitor& visit)
{
    visit("_homePage", homePage);
    visit("_searchPage", searchPage);
    visit("_downloadDirectory", downloadDirectory);
    visit("_newWindowAction", newWindowAction, ValidNewWindowAction);
    visit("_cookieAction", cookieAction, ValidCookieAction);
    visit("_launchDownloaded", launchDownloaded);
    visit("_daysInGo", daysInGo);
    char key[32];
    for (int i = 0; i < kDisplayEncodings; i++) {
        std::snprintf(key, sizeof key, "_fontFamily%d", i);
        visit(key, fontFamily[i]);
        std::snprintf(key, sizeof key, "_fontSize%d", i);
        visit(key, fontSize[i]);
        std::snprintf(key, sizeof key, "_fontMinSize%d", i);
        visit(key, fontMinSize[i]);
        std::snprintf(key, sizeof key, "_fixedFontFamily%d", i);
        visit(key, fixedFontFamily[i]);
        std::snprintf(key, sizeof key, "_fixedFontSize%d", i);
        visit(key, fixedFontSize[i]);
        std::snprintf(key, sizeof key, "_fixedFontMinSize%d", i);
        visit(key, fixedFontMinSize[i]);
    }
    visit("_showImages", showImages);
    visit("_showBgImages", showBgImages);
    visit("_showAnimations", showAnimations);
    visit("_underlineLinks", underlineLinks);
    visit("_haikuErrors", haikuErrors);
    visit("_useFonts", useFonts);
    visit("_useBgColors", useBgColors);
    visit("_useFgColors", useFgColors);
    visit("_playSounds", playSounds);
    visit("_flickerFree", flickerFree);
    visit("_useJavaScript", useJavaScript);
    visit("_enableProxies", enableProxies);
    visit("_httpProxyName", httpProxyName);
    visit("_httpProxyPort", httpProxyPort);
    visit("_ftpProxyName", ftpProxyName);
    visit("_ftpProxyPort", ftpProxyPort);
    visit("_maxConnections", maxConnections);
    visit("_cacheLocation", cacheLocation);
    visit("_refreshCache", refreshCache, ValidRefreshCache);
    visit("_cacheSize", cacheSize);
    visit("_unsecureFormWarning", unsecureFormWarning, ValidFormWarning);
    visit("_warnEnterSecureSite", warnEnterSecureSite);
    visit("_warnLeaveSecureSite", warnLeaveSecureSite);
    visit("_encoding", encoding);
}

namespace {

// Takes each value the file holds with the field's type; anything else
// keeps the current value.
struct FieldReader {
    Settings& store;
    void operator()(const char* key, char*& field)
    {
        const char* v = nullptr;
        if (store.FindString(key, &v) == B_OK && v)
            Assign(field, v);
    }
    void operator()(const char* key, int& field)
    {
        int32 v;
        if (store.FindInt32(key, &v) == B_OK)
            field = v;
    }
    void operator()(const char* key, std::atomic<int>& field)
    {
        int32 v;
        if (store.FindInt32(key, &v) == B_OK)
            field.store(v);
    }
    void operator()(const char* key, bool& field)
    {
        bool v;
        if (store.FindBool(key, &v) == B_OK)
            field = v;
    }
    // Enumerations: read as int32, kept only when the value is one of theirs.
    template <typename Enum>
    void operator()(const char* key, Enum& field, bool (*valid)(int32))
    {
        int32 v;
        if (store.FindInt32(key, &v) == B_OK && valid(v))
            field = static_cast<Enum>(v);
    }
};

struct FieldWriter {
    Settings& store;
    void operator()(const char* key, const char* field) { store.SetString(key, field); }
    void operator()(const char* key, int field) { store.SetInt32(key, field); }
    void operator()(const char* key, const std::atomic<int>& field) { store.SetInt32(key, field.load()); }
    void operator()(const char* key, bool field) { store.SetBool(key, field); }
    template <typename Enum>
    void operator()(const char* key, Enum field, bool (*)(int32))
    {
        store.SetInt32(key, int32(field));
    }
};

}   // namespace

void Pref::Load()
{
    Settings store(kSettingsName);
    MutexLocker locker(lock);
    FieldReader reader{store};
    VisitStoredFields(reader);
}

void Pref::Save()
{
    // The store writes the file when it is destroyed, after the lock is
    // released.
    Settings store(kSettingsName);
    MutexLocker locker(lock);
    FieldWriter writer{store};
    VisitStoredFields(writer);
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
