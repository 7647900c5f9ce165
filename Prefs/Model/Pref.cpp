// Provisional preference model: defaults only. Loading from and saving to
// the settings file replace Load and Save.
#include "Prefs/Model/Pref.h"

#include "Platform/Core/Path.h"

#include <cstring>
#include <unistd.h>

Pref Pref::Default;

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

Pref::Pref(const Pref& other) { CopyFrom(other); }

Pref& Pref::operator=(const Pref& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

Pref::~Pref()
{
    Save();
    FreeStrings();
    delete[] appDir;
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
    httpProxyPort = o.httpProxyPort;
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
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return;
    exe[n] = '\0';
    if (char* slash = std::strrchr(exe, '/'))
        *slash = '\0';
    Assign(appDir, exe);
}

void Pref::Load() {}
void Pref::Save() {}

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
