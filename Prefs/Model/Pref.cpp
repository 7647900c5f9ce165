#include "Prefs/Model/Pref.h"

#include "Platform/Core/Diag.h"
#include "Platform/Core/Path.h"
#include "Prefs/Model/Settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// Constant-initialised and trivially destroyed, so it can be read both before Default is
// constructed and after it is gone.
std::atomic<bool> Pref::defaultAlive{true};
Pref Pref::Default;

namespace {

constexpr const char* kSettingsName = "Velnor/Velnor";

// Defaults earlier versions stored, which read as today's: a search page
// on a host that does not exist, and a download folder this platform lacks.
constexpr const char* kOldDefaultSearchPage = "http://search.example.org/";
constexpr const char* kOldDefaultDownloadDirectory = "/boot/home/";

// The values a number or an enumeration takes. An enumeration takes only
// the values it names, from the settings file as from text; other numbers
// are checked only when they come as text.
struct IntRange {
    int low;
    int high;
    bool Holds(long v) const { return v >= low && v <= high; }
};

constexpr IntRange kAnyNumber{-2147483647, 2147483647};
constexpr IntRange kFontSizes{1, 999};
constexpr IntRange kWindowSizes{0, 100000};
constexpr IntRange kNewWindowActions{kCloneWindow, kHomePage};
constexpr IntRange kCookieActions{kCookieAccept, kCookieAsk};
constexpr IntRange kRefreshCaches{kRefreshEveryTime, kRefreshNever};
constexpr IntRange kFormWarnings{kFormWarnNever, kFormWarnAlways};

}   // namespace

// Null stays null, so an unset string survives copying as unset. The length includes the
// terminator: "abc" takes 4 bytes. The result must be freed with delete[].
static char* Dup(const char* s)
{
    if (!s)
        return nullptr;
    size_t n = std::strlen(s) + 1;
    char* d = new char[n];
    std::memcpy(d, s, n);
    return d;
}

// The old string is freed before v is copied, so v must not point into field's own string.
// Pointers handed out earlier by the field's accessor are invalid afterwards.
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
    searchPage = Dup("");
    downloadDirectory = Dup(UserDownloadDirectory().c_str());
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
    // CopyFrom frees this object's strings before it duplicates the other's, so copying an object
    // onto itself would read freed memory.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

Pref::~Pref()
{
    // Saving has to happen while the strings still exist. The flag is cleared before they are
    // freed, so code that asks DefaultAlive first does not go on to read them.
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
    // Makes a second call harmless; the destructor tests the same flag, and Init clears it.
    if (stopped)
        return;
    stopped = true;
    Save();
}

// Leaves the pointers null, so the strings can be assigned or freed again. appDir is left out on
// purpose: CopyFrom calls this too, and an assignment must keep the target's own application
// folder.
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
// visitor is called as visit(key, field) for strings (char*) and flags
// (bool), and as visit(key, field, range) for numbers (int, and the atomic
// proxy port) and enumerations.
template <typename Self, typename Visitor>
void Pref::VisitStoredFields(Self& self, Visitor& visit)
{
    visit("_homePage", self.homePage);
    visit("_searchPage", self.searchPage);
    visit("_downloadDirectory", self.downloadDirectory);
    visit("_newWindowAction", self.newWindowAction, kNewWindowActions);
    visit("_cookieAction", self.cookieAction, kCookieActions);
    visit("_launchDownloaded", self.launchDownloaded);
    visit("_daysInGo", self.daysInGo, kAnyNumber);
    char key[32];
    for (int i = 0; i < kDisplayEncodings; i++) {
        std::snprintf(key, sizeof key, "_fontFamily%d", i);
        visit(key, self.fontFamily[i]);
        std::snprintf(key, sizeof key, "_fontSize%d", i);
        visit(key, self.fontSize[i], kFontSizes);
        std::snprintf(key, sizeof key, "_fontMinSize%d", i);
        visit(key, self.fontMinSize[i], kFontSizes);
        std::snprintf(key, sizeof key, "_fixedFontFamily%d", i);
        visit(key, self.fixedFontFamily[i]);
        std::snprintf(key, sizeof key, "_fixedFontSize%d", i);
        visit(key, self.fixedFontSize[i], kFontSizes);
        std::snprintf(key, sizeof key, "_fixedFontMinSize%d", i);
        visit(key, self.fixedFontMinSize[i], kFontSizes);
    }
    visit("_showImages", self.showImages);
    visit("_showBgImages", self.showBgImages);
    visit("_showAnimations", self.showAnimations);
    visit("_underlineLinks", self.underlineLinks);
    visit("_haikuErrors", self.haikuErrors);
    visit("_useFonts", self.useFonts);
    visit("_useBgColors", self.useBgColors);
    visit("_useFgColors", self.useFgColors);
    visit("_playSounds", self.playSounds);
    visit("_flickerFree", self.flickerFree);
    visit("_useStyleSheets", self.useStyleSheets);
    visit("_useJavaScript", self.useJavaScript);
    visit("_enableProxies", self.enableProxies);
    visit("_httpProxyName", self.httpProxyName);
    visit("_httpProxyPort", self.httpProxyPort, kAnyNumber);
    visit("_ftpProxyName", self.ftpProxyName);
    visit("_ftpProxyPort", self.ftpProxyPort, kAnyNumber);
    visit("_maxConnections", self.maxConnections, kAnyNumber);
    visit("_cacheLocation", self.cacheLocation);
    visit("_refreshCache", self.refreshCache, kRefreshCaches);
    visit("_cacheSize", self.cacheSize, kAnyNumber);
    visit("_unsecureFormWarning", self.unsecureFormWarning, kFormWarnings);
    visit("_warnEnterSecureSite", self.warnEnterSecureSite);
    visit("_warnLeaveSecureSite", self.warnLeaveSecureSite);
    visit("_encoding", self.encoding, kAnyNumber);
    visit("_windowWidth", self.windowWidth, kWindowSizes);
    visit("_windowHeight", self.windowHeight, kWindowSizes);
    visit("_askBeforeQuit", self.askBeforeQuit);
}

namespace {

// Takes each value the store holds with the field's type; anything else
// keeps the current value.
struct FieldReader {
    const BMessage& store;
    void operator()(const char* key, char*& field)
    {
        const char* v = nullptr;
        if (store.FindString(key, &v) == B_OK && v)
            Assign(field, v);
    }
    void operator()(const char* key, bool& field)
    {
        bool v;
        if (store.FindBool(key, &v) == B_OK)
            field = v;
    }
    void operator()(const char* key, int& field, IntRange)
    {
        int32 v;
        if (store.FindInt32(key, &v) == B_OK)
            field = v;
    }
    void operator()(const char* key, std::atomic<int>& field, IntRange)
    {
        int32 v;
        if (store.FindInt32(key, &v) == B_OK)
            field.store(v);
    }
    // Enumerations: read as int32, kept only when the value is one of theirs.
    template <typename Enum>
    void operator()(const char* key, Enum& field, IntRange values)
    {
        int32 v;
        if (store.FindInt32(key, &v) == B_OK && values.Holds(v))
            field = static_cast<Enum>(v);
    }
};

// Replaces or adds each value; a null string removes its key.
struct FieldWriter {
    Settings& store;
    void operator()(const char* key, const char* field) { store.SetString(key, field); }
    void operator()(const char* key, bool field) { store.SetBool(key, field); }
    void operator()(const char* key, int field, IntRange) { store.SetInt32(key, field); }
    void operator()(const char* key, const std::atomic<int>& field, IntRange) { store.SetInt32(key, field.load()); }
    template <typename Enum>
    void operator()(const char* key, Enum field, IntRange)
    {
        store.SetInt32(key, int32(field));
    }
};

struct KeyLister {
    std::vector<Pref::Key>& keys;
    void operator()(const char* key, const char*) { keys.push_back({key, Pref::Key::kText}); }
    void operator()(const char* key, bool) { keys.push_back({key, Pref::Key::kFlag}); }
    void operator()(const char* key, int, IntRange r) { keys.push_back({key, Pref::Key::kNumber, r.low, r.high}); }
    void operator()(const char* key, const std::atomic<int>&, IntRange r)
    {
        keys.push_back({key, Pref::Key::kNumber, r.low, r.high});
    }
    template <typename Enum>
    void operator()(const char* key, Enum, IntRange r)
    {
        keys.push_back({key, Pref::Key::kChoice, r.low, r.high});
    }
};

// A whole decimal number (strtol's optional blanks and sign first) in range.
bool ParseNumber(const char* text, IntRange range, long* out)
{
    if (!text[0])
        return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (errno != 0 || !end || *end != '\0' || !range.Holds(v))
        return false;
    *out = v;
    return true;
}

bool ParseFlag(const char* text, bool* out)
{
    for (const char* yes : {"true", "1", "yes"})
        if (std::strcmp(text, yes) == 0)
            return *out = true, true;
    for (const char* no : {"false", "0", "no"})
        if (std::strcmp(text, no) == 0)
            return *out = false, true;
    return false;
}

// Sets the field of one key from text: found tells whether the key is one
// of ours, taken whether the text was good for it.
struct FieldSetter {
    const char* key;
    const char* text;
    bool found = false;
    bool taken = false;

    bool IsTheKey(const char* k)
    {
        if (found || std::strcmp(k, key) != 0)
            return false;
        found = true;
        return true;
    }
    void operator()(const char* k, char*& field)
    {
        if (IsTheKey(k)) {
            Assign(field, text);
            taken = true;
        }
    }
    void operator()(const char* k, bool& field)
    {
        bool v;
        if (IsTheKey(k) && (taken = ParseFlag(text, &v)))
            field = v;
    }
    void operator()(const char* k, int& field, IntRange range)
    {
        long v;
        if (IsTheKey(k) && (taken = ParseNumber(text, range, &v)))
            field = int(v);
    }
    void operator()(const char* k, std::atomic<int>& field, IntRange range)
    {
        long v;
        if (IsTheKey(k) && (taken = ParseNumber(text, range, &v)))
            field.store(int(v));
    }
    template <typename Enum>
    void operator()(const char* k, Enum& field, IntRange values)
    {
        long v;
        if (IsTheKey(k) && (taken = ParseNumber(text, values, &v)))
            field = static_cast<Enum>(v);
    }
};

}   // namespace

void Pref::Load()
{
    Settings store(kSettingsName);
    MutexLocker locker(lock);
    FieldReader reader{store};
    VisitStoredFields(*this, reader);
    if (searchPage && std::strcmp(searchPage, kOldDefaultSearchPage) == 0)
        Assign(searchPage, "");
    if (downloadDirectory && std::strcmp(downloadDirectory, kOldDefaultDownloadDirectory) == 0)
        Assign(downloadDirectory, UserDownloadDirectory().c_str());
}

void Pref::Save()
{
    // The store writes the file when it is destroyed, after the lock is
    // released.
    Settings store(kSettingsName);
    MutexLocker locker(lock);
    FieldWriter writer{store};
    VisitStoredFields(*this, writer);
}

void Pref::CopyFrom(const Pref& o)
{
    // The values pass through a store bound to no file, written under the
    // other object's lock and read under this one's: never both locks at
    // once, so two objects copied into each other cannot deadlock.
    Settings values;
    {
        MutexLocker other(o.lock);
        FieldWriter writer{values};
        VisitStoredFields(o, writer);
    }
    MutexLocker locker(lock);
    FreeStrings();
    FieldReader reader{values};
    VisitStoredFields(*this, reader);
}

std::vector<Pref::Key> Pref::Keys() const
{
    std::vector<Key> keys;
    KeyLister lister{keys};
    MutexLocker locker(lock);
    VisitStoredFields(*this, lister);
    return keys;
}

bool Pref::SetByKey(const char* key, const char* text, std::string* why)
{
    FieldSetter setter{key ? key : "", text ? text : ""};
    {
        MutexLocker locker(lock);
        VisitStoredFields(*this, setter);
    }
    if (setter.taken)
        return true;
    if (why)
        *why = setter.found ? std::string("bad value for ") + setter.key + ": " + setter.text
                            : std::string("unknown preference ") + setter.key;
    return false;
}

void Pref::SetHomePage(const char* v) { MutexLocker l(lock); Assign(homePage, v); }
void Pref::SetSearchPage(const char* v) { MutexLocker l(lock); Assign(searchPage, v); }
void Pref::SetDownloadDirectory(const char* v) { MutexLocker l(lock); Assign(downloadDirectory, v); }
// The encoding indexes the array directly, here and in the next setter, so it must be one of the
// six enumerators, 0 to 5.
void Pref::SetFontFamily(display_encoding e, const char* v) { MutexLocker l(lock); Assign(fontFamily[e], v); }
void Pref::SetFixedFontFamily(display_encoding e, const char* v) { MutexLocker l(lock); Assign(fixedFontFamily[e], v); }
void Pref::SetHttpProxyName(const char* v) { MutexLocker l(lock); Assign(httpProxyName, v); }
void Pref::SetFtpProxyName(const char* v) { MutexLocker l(lock); Assign(ftpProxyName, v); }
void Pref::SetCacheLocation(const char* v) { MutexLocker l(lock); Assign(cacheLocation, v); }

// The returned string is built before the lock is released, so a concurrent setter cannot free the
// source during the copy. An unset name gives "" with hasName false, a name set to "" gives ""
// with true.
std::string Pref::HttpProxyNameCopy(bool* hasName) const
{
    MutexLocker l(lock);
    if (hasName)
        *hasName = httpProxyName != nullptr;
    return httpProxyName ? httpProxyName : "";
}

cookie_action Pref::CookieActionCopy() const
{
    MutexLocker locker(lock);
    return cookieAction;
}

refresh_cache Pref::RefreshCacheCopy() const
{
    MutexLocker locker(lock);
    return refreshCache;
}

int Pref::CacheSizeCopy() const
{
    MutexLocker locker(lock);
    return cacheSize;
}

std::string Pref::DownloadDirectoryCopy() const
{
    MutexLocker l(lock);
    return downloadDirectory ? downloadDirectory : "";
}

std::string Pref::CacheLocationCopy() const
{
    MutexLocker l(lock);
    // The null test matters because a std::string must not be built from a null pointer; unset and
    // empty look the same to this caller.
    return cacheLocation ? cacheLocation : "";
}
