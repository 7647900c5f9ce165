#pragma once

// Every user preference in one object with typed accessors. Pref::Default
// is built by static initialisation (defaults, then the settings file) and
// saved when it is destroyed.
//
// Threads: window threads and download workers read it; the preferences
// window assigns to it. Strings that workers read (the proxy name, the cache
// location) are read through the *Copy accessors, which take the lock, so a
// concurrent assignment never frees a string under a reader.

#include "Platform/Core/Mutex.h"

#include <atomic>
#include <string>
#include <vector>

enum display_encoding {
    kCentralEuropean = 0,
    kCyrillic = 1,
    kGreek = 2,
    kJapanese = 3,
    kUnicode = 4,
    kWestern = 5,
};
constexpr int kDisplayEncodings = 6;

enum new_window_action { kCloneWindow = 1, kBlankPage = 2, kHomePage = 3 };
enum cookie_action { kCookieAccept = 16, kCookieReject = 17, kCookieAsk = 18 };
enum refresh_cache { kRefreshEveryTime = 96, kRefreshOncePerSession = 97, kRefreshOncePerDay = 98, kRefreshNever = 99 };
enum unsecure_form_warning { kFormWarnNever = 256, kFormWarnMultiLine = 257, kFormWarnAlways = 258 };

class Pref {
public:
    static Pref Default;

    Pref();   // defaults, then Load()
    // A copy starts with every string unset, then assigns: the application
    // folder and the online flag are not copied.
    Pref(const Pref& other);
    Pref& operator=(const Pref& other);
    // Pref::Default saves the settings file here unless Stop already did;
    // other objects (the preferences window's working copy) never write the
    // file when destroyed, so a cancelled edit is not stored.
    ~Pref();

    // Application start: the application folder = the folder of the running
    // executable; the exit write (Stop) is armed again.
    void Init();
    void Load();
    void Save();
    // The exit write: saves once; the destructor then writes nothing more.
    void Stop();
    // No exit write at all: a run that only prints its help or version
    // leaves the settings file as it found it.
    void SkipExitSave() { stopped = true; }
    // False once Pref::Default has been destroyed (static destruction order
    // across files is not fixed; the cache asks before it reads it).
    static bool DefaultAlive() { return defaultAlive.load(); }

    const char* AppDir() const { return appDir; }
    // Empty by default: the start page shipped with the browser.
    const char* HomePage() const { return homePage; }
    void SetHomePage(const char* v);
    // A page with "%s" where the searched words go; empty by default (no
    // search until the user chooses one).
    const char* SearchPage() const { return searchPage; }
    void SetSearchPage(const char* v);
    // By default the user's download folder (UserDownloadDirectory).
    const char* DownloadDirectory() const { return downloadDirectory; }
    void SetDownloadDirectory(const char* v);
    new_window_action NewWindowAction() const { return newWindowAction; }
    void SetNewWindowAction(new_window_action v) { newWindowAction = v; }
    cookie_action CookieAction() const { return cookieAction; }
    void SetCookieAction(cookie_action v) { MutexLocker locker(lock); cookieAction = v; }
    bool LaunchDownloaded() const { return launchDownloaded; }
    void SetLaunchDownloaded(bool v) { launchDownloaded = v; }
    int DaysInGo() const { return daysInGo; }
    void SetDaysInGo(int v) { daysInGo = v; }

    const char* FontFamily(display_encoding e) const { return fontFamily[e]; }
    void SetFontFamily(display_encoding e, const char* v);
    int FontSize(display_encoding e) const { return fontSize[e]; }
    void SetFontSize(display_encoding e, int v) { fontSize[e] = v; }
    int FontMinSize(display_encoding e) const { return fontMinSize[e]; }
    void SetFontMinSize(display_encoding e, int v) { fontMinSize[e] = v; }
    const char* FixedFontFamily(display_encoding e) const { return fixedFontFamily[e]; }
    void SetFixedFontFamily(display_encoding e, const char* v);
    int FixedFontSize(display_encoding e) const { return fixedFontSize[e]; }
    void SetFixedFontSize(display_encoding e, int v) { fixedFontSize[e] = v; }
    int FixedFontMinSize(display_encoding e) const { return fixedFontMinSize[e]; }
    void SetFixedFontMinSize(display_encoding e, int v) { fixedFontMinSize[e] = v; }

    bool ShowImages() const { return showImages; }
    void SetShowImages(bool v) { showImages = v; }
    bool ShowBgImages() const { return showBgImages; }
    void SetShowBgImages(bool v) { showBgImages = v; }
    bool ShowAnimations() const { return showAnimations; }
    void SetShowAnimations(bool v) { showAnimations = v; }
    bool UnderlineLinks() const { return underlineLinks; }
    void SetUnderlineLinks(bool v) { underlineLinks = v; }
    bool HaikuErrors() const { return haikuErrors; }
    void SetHaikuErrors(bool v) { haikuErrors = v; }
    // Whether pages are drawn with their style sheets (author styles); off,
    // they look as the built-in element styles make them.
    bool UseStyleSheets() const { return useStyleSheets; }
    void SetUseStyleSheets(bool v) { useStyleSheets = v; }
    bool UseFonts() const { return useFonts; }
    void SetUseFonts(bool v) { useFonts = v; }
    bool UseBgColors() const { return useBgColors; }
    void SetUseBgColors(bool v) { useBgColors = v; }
    bool UseFgColors() const { return useFgColors; }
    void SetUseFgColors(bool v) { useFgColors = v; }
    bool PlaySounds() const { return playSounds; }
    void SetPlaySounds(bool v) { playSounds = v; }
    bool FlickerFree() const { return flickerFree; }
    void SetFlickerFree(bool v) { flickerFree = v; }
    bool UseJavaScript() const { return useJavaScript; }
    void SetUseJavaScript(bool v) { useJavaScript = v; }
    bool EnableProxies() const { return enableProxies; }
    void SetEnableProxies(bool v) { enableProxies = v; }

    // The window thread's view of the two strings download workers copy; only
    // the window thread assigns them, so it may read them without the lock.
    // Other threads use the Copy accessors below.
    const char* HttpProxyName() const VN_NO_THREAD_SAFETY_ANALYSIS { return httpProxyName; }
    void SetHttpProxyName(const char* v);
    int HttpProxyPort() const { return httpProxyPort.load(std::memory_order_relaxed); }
    void SetHttpProxyPort(int v) { httpProxyPort.store(v, std::memory_order_relaxed); }
    const char* FtpProxyName() const { return ftpProxyName; }
    void SetFtpProxyName(const char* v);
    int FtpProxyPort() const { return ftpProxyPort; }
    void SetFtpProxyPort(int v) { ftpProxyPort = v; }
    int MaxConnections() const { return maxConnections; }
    void SetMaxConnections(int v) { maxConnections = v; }
    const char* CacheLocation() const VN_NO_THREAD_SAFETY_ANALYSIS { return cacheLocation; }   // see HttpProxyName
    void SetCacheLocation(const char* v);
    refresh_cache RefreshCache() const { return refreshCache; }
    void SetRefreshCache(refresh_cache v) { refreshCache = v; }
    int CacheSize() const { return cacheSize; }
    void SetCacheSize(int v) { cacheSize = v; }
    unsecure_form_warning UnsecureFormWarning() const { return unsecureFormWarning; }
    void SetUnsecureFormWarning(unsecure_form_warning v) { unsecureFormWarning = v; }
    bool WarnEnterSecureSite() const { return warnEnterSecureSite; }
    void SetWarnEnterSecureSite(bool v) { warnEnterSecureSite = v; }
    bool WarnLeaveSecureSite() const { return warnLeaveSecureSite; }
    void SetWarnLeaveSecureSite(bool v) { warnLeaveSecureSite = v; }
    int Encoding() const { return encoding; }
    void SetEncoding(int v) { encoding = v; }
    // The size of the last browser window closed; 0 before any.
    int WindowWidth() const { return windowWidth; }
    void SetWindowWidth(int v) { windowWidth = v; }
    int WindowHeight() const { return windowHeight; }
    void SetWindowHeight(int v) { windowHeight = v; }
    // Quit asks before it closes more than one browser window.
    bool AskBeforeQuit() const { return askBeforeQuit; }
    void SetAskBeforeQuit(bool v) { askBeforeQuit = v; }
    bool Online() const { return online.load(std::memory_order_relaxed); }
    void SetOnline(bool v) { online.store(v, std::memory_order_relaxed); }

    // Thread-safe copies for readers on other threads. hasName is false when
    // the proxy name is unset (null).
    std::string HttpProxyNameCopy(bool* hasName) const;
    std::string CacheLocationCopy() const;
    std::string DownloadDirectoryCopy() const;   // read by download workers
    cookie_action CookieActionCopy() const;   // read by download workers
    refresh_cache RefreshCacheCopy() const;   // read by the cache on every thread
    int CacheSizeCopy() const;                // read by the cache's exit write

    // A settings key: the name a stored value has in the settings file and
    // on the command line (--pref KEY=VALUE), and the text it takes.
    struct Key {
        enum Kind {
            kText,     // any text, the empty one included
            kNumber,   // a decimal integer from low to high
            kFlag,     // true, 1, yes / false, 0, no
            kChoice,   // the decimal value of one of the enumeration's names, low to high
        };
        std::string name;
        Kind kind = kText;
        int low = 0;
        int high = 0;
    };
    // Every settings key, in the order of the settings file.
    std::vector<Key> Keys() const;
    // Sets the value of a settings key from text. False, with the reason in
    // why (when not null) and nothing changed, for an unknown key or a text
    // the key does not take.
    bool SetByKey(const char* key, const char* text, std::string* why);

private:
    void FreeStrings() VN_REQUIRES(lock);
    void CopyFrom(const Pref& other);
    // Calls visit for the key and the field of every stored value of self
    // (Pref or const Pref), in the order of the settings file: the one list
    // behind Load, Save, copies, Keys and SetByKey.
    template <typename Self, typename Visitor>
    static void VisitStoredFields(Self& self, Visitor& visit) VN_REQUIRES(self.lock);

    static std::atomic<bool> defaultAlive;
    bool stopped = false;

    mutable Mutex lock;   // guards the string fields against assignment
    char* appDir = nullptr;
    char* homePage = nullptr;
    char* searchPage = nullptr;
    char* downloadDirectory = nullptr;
    new_window_action newWindowAction = kCloneWindow;
    cookie_action cookieAction = kCookieAccept;
    bool launchDownloaded = true;
    int daysInGo = 1;
    char* fontFamily[kDisplayEncodings] = {};
    int fontSize[kDisplayEncodings] = {12, 12, 12, 12, 12, 12};
    int fontMinSize[kDisplayEncodings] = {9, 9, 9, 9, 9, 9};
    char* fixedFontFamily[kDisplayEncodings] = {};
    int fixedFontSize[kDisplayEncodings] = {12, 12, 12, 12, 12, 12};
    int fixedFontMinSize[kDisplayEncodings] = {9, 9, 9, 9, 9, 9};
    bool showImages = true;
    bool showBgImages = true;
    bool showAnimations = true;
    bool underlineLinks = true;
    bool haikuErrors = true;
    bool useFonts = true;
    bool useStyleSheets = true;
    bool useBgColors = true;
    bool useFgColors = true;
    bool playSounds = true;
    bool flickerFree = true;
    bool useJavaScript = true;
    bool enableProxies = false;
    char* httpProxyName VN_GUARDED_BY(lock) = nullptr;   // copied by download workers
    std::atomic<int> httpProxyPort{-1};   // read by download workers
    char* ftpProxyName = nullptr;
    int ftpProxyPort = -1;
    int maxConnections = 3;
    char* cacheLocation VN_GUARDED_BY(lock) = nullptr;   // copied by download workers
    refresh_cache refreshCache = kRefreshOncePerSession;
    int cacheSize = 10;
    unsecure_form_warning unsecureFormWarning = kFormWarnAlways;
    bool warnEnterSecureSite = true;
    bool warnLeaveSecureSite = true;
    int encoding = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    bool askBeforeQuit = true;
    std::atomic<bool> online{true};   // read by download workers
};
