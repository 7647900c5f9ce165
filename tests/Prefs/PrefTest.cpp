/*
 * Checks how preferences travel between a Pref object, the settings file and text given by key. A
 * test either seeds the file and looks at what a new Pref makes of it, or saves a Pref and reads
 * the file back through Settings or a second Pref. The fixture gives each test its own
 * configuration folder, so it starts without a settings file and sees the defaults. Writers mostly
 * sit in an inner block, so that they are finished and destroyed before the reader is constructed.
 */
#include "Platform/Core/Path.h"
#include "Prefs/Model/Pref.h"
#include "Prefs/Model/Settings.h"
#include "tests/Prefs/PrefsFixture.h"

#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// Adds nothing to the fixture, but gives the tests here a suite name of their own.
class PrefTest : public PrefsFixture {};

// Any failure of stat counts as absent, and a folder would count as present.
bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Printf patterns for the keys kept once per encoding, in the order they are saved. Positions 0
// and 3 are the font families, which the save test relies on to pick the string type.
const char* const kEncodingKeys[] = {
    "_fontFamily%d", "_fontSize%d", "_fontMinSize%d", "_fixedFontFamily%d", "_fixedFontSize%d", "_fixedFontMinSize%d",
};

}   // namespace

// With no file to read, these values come from Pref itself. A null proxy name and a port of -1
// both mean unset, and AppDir() stays null because Init() was not called.
TEST_F(PrefTest, FirstStartYieldsTheDefaultsOfEveryField)
{
    Pref p;
    // Empty: the start page shipped with the browser.
    EXPECT_STREQ(p.HomePage(), "");
    EXPECT_STREQ(p.SearchPage(), "") << "no search until the user chooses a search page";
    EXPECT_EQ(std::string(p.DownloadDirectory()), UserDownloadDirectory());
    EXPECT_EQ(p.NewWindowAction(), kCloneWindow);
    EXPECT_EQ(p.CookieAction(), kCookieAccept);
    EXPECT_TRUE(p.LaunchDownloaded());
    EXPECT_EQ(p.DaysInGo(), 1);
    for (int i = 0; i < kDisplayEncodings; i++) {
        SCOPED_TRACE(i);
        auto e = display_encoding(i);
        EXPECT_STREQ(p.FontFamily(e), "Dutch801 Rm BT");
        EXPECT_EQ(p.FontSize(e), 12);
        EXPECT_EQ(p.FontMinSize(e), 9);
        EXPECT_STREQ(p.FixedFontFamily(e), "Courier10 BT");
        EXPECT_EQ(p.FixedFontSize(e), 12);
        EXPECT_EQ(p.FixedFontMinSize(e), 9);
    }
    // Comparing two const char* values compares addresses. The texts are equal, but each encoding
    // must own its own string.
    EXPECT_NE(p.FontFamily(kCyrillic), p.FontFamily(kGreek));   // separate copies
    const bool flags[] = {p.ShowImages(), p.ShowBgImages(), p.ShowAnimations(), p.UnderlineLinks(),
        p.HaikuErrors(), p.UseFonts(), p.UseBgColors(), p.UseFgColors(), p.PlaySounds(), p.FlickerFree(),
        p.UseJavaScript(), p.WarnEnterSecureSite(), p.WarnLeaveSecureSite(), p.Online()};
    for (bool f : flags)
        EXPECT_TRUE(f);
    EXPECT_FALSE(p.EnableProxies());
    EXPECT_EQ(p.HttpProxyName(), nullptr);
    EXPECT_EQ(p.HttpProxyPort(), -1);
    EXPECT_EQ(p.FtpProxyName(), nullptr);
    EXPECT_EQ(p.FtpProxyPort(), -1);
    EXPECT_EQ(p.MaxConnections(), 3);
    // The trailing slash is part of the value.
    EXPECT_EQ(std::string(p.CacheLocation()), dir + "/Velnor/NetCache/");
    EXPECT_EQ(p.RefreshCache(), kRefreshOncePerSession);
    EXPECT_EQ(p.CacheSize(), 10);
    EXPECT_EQ(p.UnsecureFormWarning(), kFormWarnAlways);
    EXPECT_EQ(p.Encoding(), 0);
    EXPECT_EQ(p.WindowWidth(), 0);
    EXPECT_EQ(p.WindowHeight(), 0);
    EXPECT_TRUE(p.AskBeforeQuit());
    EXPECT_EQ(p.AppDir(), nullptr);
}

// Both the order and the type of the stored keys are fixed here, so adding, moving or retyping a
// preference means changing this list too. Online and AppDir have no entry because they are not
// stored.
TEST_F(PrefTest, SaveWritesEveryKeyWithItsTypeInOrder)
{
    {
        Pref p;
        p.Save();
    }
    Settings store("Velnor/Velnor");
    ASSERT_EQ(store.Status(), B_OK);
    std::vector<std::pair<std::string, type_code>> want = {
        {"_homePage", B_STRING_TYPE}, {"_searchPage", B_STRING_TYPE}, {"_downloadDirectory", B_STRING_TYPE},
        {"_newWindowAction", B_INT32_TYPE}, {"_cookieAction", B_INT32_TYPE}, {"_launchDownloaded", B_BOOL_TYPE},
        {"_daysInGo", B_INT32_TYPE}};
    // All six keys of one encoding come before those of the next: _fontFamily0 to
    // _fixedFontMinSize0, then _fontFamily1 and so on.
    for (int i = 0; i < kDisplayEncodings; i++)
        for (int k = 0; k < 6; k++) {
            // The longest name, _fixedFontMinSize with one digit, takes 19 bytes including the
            // terminator.
            char key[40];
            std::snprintf(key, sizeof key, kEncodingKeys[k], i);
            // The pair makes its own std::string from the buffer, which goes out of scope after
            // each round.
            want.push_back({key, k == 0 || k == 3 ? B_STRING_TYPE : B_INT32_TYPE});
        }
    for (const char* key : {"_showImages", "_showBgImages", "_showAnimations", "_underlineLinks", "_haikuErrors",
             "_useFonts", "_useBgColors", "_useFgColors", "_playSounds", "_flickerFree", "_useStyleSheets", "_useJavaScript",
             "_enableProxies"})
        want.push_back({key, B_BOOL_TYPE});
    // The proxy names are unset (null), so their keys are absent.
    for (const char* key : {"_httpProxyPort", "_ftpProxyPort", "_maxConnections"})
        want.push_back({key, B_INT32_TYPE});
    want.push_back({"_cacheLocation", B_STRING_TYPE});
    for (const char* key : {"_refreshCache", "_cacheSize", "_unsecureFormWarning"})
        want.push_back({key, B_INT32_TYPE});
    want.push_back({"_warnEnterSecureSite", B_BOOL_TYPE});
    want.push_back({"_warnLeaveSecureSite", B_BOOL_TYPE});
    want.push_back({"_encoding", B_INT32_TYPE});
    want.push_back({"_windowWidth", B_INT32_TYPE});
    want.push_back({"_windowHeight", B_INT32_TYPE});
    want.push_back({"_askBeforeQuit", B_BOOL_TYPE});

    // Comparing the counts first catches surplus keys, which the loop below would not see, and
    // stops before it asks for names that do not exist.
    ASSERT_EQ(store.CountNames(), int32(want.size()));
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE(want[i].first);
        const char* name = nullptr;
        type_code type = 0;
        ASSERT_EQ(store.GetInfo(B_ANY_TYPE, int32(i), &name, &type), B_OK);
        EXPECT_EQ(std::string(name), want[i].first);
        EXPECT_EQ(type, want[i].second);
    }
}

// Keys missing from the file are no error: each falls back to its own default, independently of
// the others.
TEST_F(PrefTest, AFileWithOneKeyChangesThatValueAlone)
{
    {
        Settings store("Velnor/Velnor");
        store.SetInt32("_cacheSize", 55);
    }
    Pref p;
    EXPECT_EQ(p.CacheSize(), 55);
    EXPECT_EQ(p.MaxConnections(), 3);
    EXPECT_EQ(p.RefreshCache(), kRefreshOncePerSession);
    EXPECT_EQ(std::string(p.DownloadDirectory()), UserDownloadDirectory());
    EXPECT_STREQ(p.FontFamily(kWestern), "Dutch801 Rm BT");
}

// A stored value equal to a former default is read as today's default: the old search page becomes
// empty and "/boot/home/" becomes the user's download folder. Anything else counts as the user's
// choice and comes back unchanged.
TEST_F(PrefTest, OldDefaultsReadAsTodaysAndChosenValuesStay)
{
    const struct {
        const char* search;
        const char* downloads;
        std::string wantSearch;
        std::string wantDownloads;
    } kCases[] = {
        {"http://search.example.org/", "/boot/home/", "", UserDownloadDirectory()},
        {"https://find.example/?q=%s", "/srv/incoming", "https://find.example/?q=%s", "/srv/incoming"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.search);
        {
            // The second row writes the same two keys over the first row's values, so the rows
            // need no cleanup between them.
            Settings store("Velnor/Velnor");
            store.SetString("_searchPage", c.search);
            store.SetString("_downloadDirectory", c.downloads);
        }
        Pref p;
        EXPECT_EQ(std::string(p.SearchPage()), c.wantSearch);
        EXPECT_EQ(std::string(p.DownloadDirectory()), c.wantDownloads);
    }
}

// False and the empty string are the values most easily mistaken for "nothing stored", so both
// must come back as they were set.
TEST_F(PrefTest, ValuesRoundTripIncludingFalseAndTheEmptyProxyName)
{
    {
        Pref p;
        p.SetLaunchDownloaded(false);
        // An empty name is saved as a key with empty text, whereas a null name leaves the key out
        // of the file.
        p.SetHttpProxyName("");
        p.SetHttpProxyPort(3128);
        // Only one encoding is changed, so that the check on kUnicode below shows the others keep
        // their default.
        p.SetFontFamily(kJapanese, "Mincho");
        p.SetFixedFontSize(kGreek, 15);
        p.SetNewWindowAction(kHomePage);
        p.SetUnsecureFormWarning(kFormWarnNever);
        p.SetEncoding(4);
        p.Save();
    }
    Pref p;
    EXPECT_FALSE(p.LaunchDownloaded());
    ASSERT_NE(p.HttpProxyName(), nullptr);   // set, not unset
    EXPECT_STREQ(p.HttpProxyName(), "");
    // The copy is a std::string and cannot be null, so this flag is what tells an empty name from
    // an unset one. It starts false so that true must come from the call.
    bool hasName = false;
    EXPECT_EQ(p.HttpProxyNameCopy(&hasName), "");
    EXPECT_TRUE(hasName);
    EXPECT_EQ(p.HttpProxyPort(), 3128);
    EXPECT_STREQ(p.FontFamily(kJapanese), "Mincho");
    EXPECT_STREQ(p.FontFamily(kUnicode), "Dutch801 Rm BT");
    EXPECT_EQ(p.FixedFontSize(kGreek), 15);
    EXPECT_EQ(p.NewWindowAction(), kHomePage);
    EXPECT_EQ(p.UnsecureFormWarning(), kFormWarnNever);
    EXPECT_EQ(p.Encoding(), 4);
}

// A value is taken only when its stored type matches, with no conversion: the number 0 under
// _launchDownloaded does not read as false. Choices must also be known values, so 42 and 7 are
// dropped.
TEST_F(PrefTest, KeysOfAnotherTypeOrUnknownEnumValuesKeepTheDefault)
{
    {
        Settings store("Velnor/Velnor");
        store.SetString("_cacheSize", "big");
        store.SetInt32("_homePage", 3);
        store.SetInt32("_launchDownloaded", 0);
        store.SetInt32("_newWindowAction", 42);
        store.SetInt32("_refreshCache", 7);
        // A valid entry among the bad ones proves that the file was read and that one bad key does
        // not spoil the rest.
        store.SetInt32("_cookieAction", kCookieReject);
    }
    Pref p;
    EXPECT_EQ(p.CacheSize(), 10);
    EXPECT_STREQ(p.HomePage(), "");
    EXPECT_TRUE(p.LaunchDownloaded());
    EXPECT_EQ(p.NewWindowAction(), kCloneWindow);
    EXPECT_EQ(p.RefreshCache(), kRefreshOncePerSession);
    EXPECT_EQ(p.CookieAction(), kCookieReject);
}

TEST_F(PrefTest, CorruptSettingsFileLeavesTheDefaults)
{
    {
        // Written with plain stdio, as Settings would produce a well-formed file. Opening for
        // writing creates no folders, so this depends on the one the fixture has made.
        FILE* f = std::fopen(SettingsFile().c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("garbage that is not a flattened message", f);
        std::fclose(f);
    }
    Pref p;
    EXPECT_EQ(p.CacheSize(), 10);
    EXPECT_STREQ(p.FixedFontFamily(kWestern), "Courier10 BT");
}

// Stored fields follow a copy or an assignment. AppDir and Online belong to the object itself: the
// copy starts without a folder, and the target of an assignment keeps both of its own.
TEST_F(PrefTest, CopyAndAssignmentCopyStoredFieldsButNotAppDirOrOnline)
{
    Pref a;
    a.Init();
    ASSERT_NE(a.AppDir(), nullptr);
    // Kept as a separate string, so that the comparison after the assignment does not depend on a
    // pointer into the object.
    const std::string appDir = a.AppDir();
    Pref copy(a);   // made "before Init" as far as copy is concerned
    EXPECT_EQ(copy.AppDir(), nullptr);
    copy.SetCacheSize(77);
    copy.SetHomePage("http://example.org/");
    copy.SetOnline(false);
    // The source has no AppDir and is offline, so if either field were copied the checks below
    // would notice.
    a = copy;
    EXPECT_EQ(a.CacheSize(), 77);
    EXPECT_STREQ(a.HomePage(), "http://example.org/");
    // Compares addresses: the two objects must not share one buffer, since each may replace or
    // free its text.
    EXPECT_NE(a.HomePage(), copy.HomePage());   // a fresh copy
    ASSERT_NE(a.AppDir(), nullptr);
    EXPECT_EQ(std::string(a.AppDir()), appDir);
    EXPECT_TRUE(a.Online());
}

TEST_F(PrefTest, InitSetsTheFolderOfTheExecutable)
{
    Pref p;
    p.Init();
    ASSERT_NE(p.AppDir(), nullptr);
    // Position 0 means the folder starts with the build directory, where the test executable lies.
    EXPECT_EQ(std::string(p.AppDir()).find(VELNOR_BINARY_DIR), 0u);
    // The search begins at the last character, so it finds a slash only if the path ends in one.
    EXPECT_EQ(std::strchr(p.AppDir() + std::strlen(p.AppDir()) - 1, '/'), nullptr);
}

// Settings reach the file through Save(). No file exists at the start, so finding one here would
// mean that a setter or the destructor had written it.
TEST_F(PrefTest, DestroyingAnObjectOtherThanDefaultDoesNotWriteTheFile)
{
    {
        Pref edited;
        edited.SetCacheSize(99);   // a cancelled edit
    }
    EXPECT_FALSE(FileExists(SettingsFile()));
}

namespace {

// A stored value with its type, "" when the key is absent.
std::string Stored(const BMessage& store, const char* key)
{
    const char* s = nullptr;
    int32 n = 0;
    bool b = false;
    // Each Find succeeds only for its own type, so at most one of them matches a key. The prefix
    // in the result keeps the text "1" apart from the number 1, and thus a change of type shows up
    // as a difference.
    if (store.FindString(key, &s) == B_OK)
        return std::string("text ") + s;
    if (store.FindInt32(key, &n) == B_OK)
        return "number " + std::to_string(n);
    if (store.FindBool(key, &b) == B_OK)
        return b ? "flag true" : "flag false";
    return "";
}

// Text for a key that sets a value other than the stored one, and the
// value as Stored then reads it.
std::pair<std::string, std::string> OtherValue(const BMessage& store, const Pref::Key& key)
{
    const char* name = key.name.c_str();
    switch (key.kind) {
    case Pref::Key::kText: {
        const char* s = nullptr;
        // An unset proxy name has no stored text to extend, so it gets "set" instead.
        std::string text = store.FindString(name, &s) == B_OK ? std::string(s) + "-changed" : "set";
        return {text, "text " + text};
    }
    case Pref::Key::kFlag: {
        bool b = false;
        // The result is ignored: for an absent key b stays false and the flag is turned on.
        store.FindBool(name, &b);
        return {b ? "no" : "yes", b ? "flag false" : "flag true"};
    }
    case Pref::Key::kNumber:
    case Pref::Key::kChoice: {
        int32 n = 0;
        store.FindInt32(name, &n);
        // Steps up by one unless the value is already at the key's upper limit, then down, so the
        // text stays in the range SetByKey accepts. A cache size of 10 becomes 11.
        int other = n < key.high ? n + 1 : n - 1;
        return {std::to_string(other), "number " + std::to_string(other)};
    }
    }
    // Reached only for a kind that none of the cases handles.
    return {};
}

}   // namespace

// Each key in turn is set from text to a value other than the default; that
// key alone changes, through a copy, a save, a load and a save again.
TEST_F(PrefTest, EveryKeyIsSetFromTextCopiedSavedAndLoaded)
{
    Pref defaults;
    defaults.Save();
    // Read once and kept as the reference for every key below, while the loop goes on rewriting
    // the file itself.
    Settings before("Velnor/Velnor");
    ASSERT_EQ(before.Status(), B_OK);
    std::vector<Pref::Key> keys = defaults.Keys();
    // The file holds every key but the unset proxy names, in the same order.
    for (int32 i = 0, k = 0; i < before.CountNames(); i++, k++) {
        const char* name = nullptr;
        ASSERT_EQ(before.GetInfo(B_ANY_TYPE, i, &name, nullptr), B_OK);
        // Skips listed keys that the file lacks, such as _httpProxyName on the way to
        // _httpProxyPort. As k only moves forward, a name that is out of order runs it to the end
        // and fails the assertion.
        while (k < int(keys.size()) && keys[k].name != name)
            k++;
        ASSERT_LT(k, int(keys.size())) << name << " is not listed in order";
    }

    for (const Pref::Key& key : keys) {
        SCOPED_TRACE(key.name);
        auto [text, want] = OtherValue(before, key);
        // Each round starts again from the defaults, so the change made for one key does not carry
        // over to the next.
        Pref set(defaults);
        std::string why;
        ASSERT_TRUE(set.SetByKey(key.name.c_str(), text.c_str(), &why)) << text << ": " << why;
        {
            // Saving the copy and not the original shows a field that the copy constructor leaves
            // out.
            Pref copy(set);
            copy.Save();
        }
        {
            // A field that is written but not read back would return to its default here, and this
            // second save would put that default in the file.
            Pref loaded;
            loaded.Save();
        }
        Settings after("Velnor/Velnor");
        for (const Pref::Key& other : keys) {
            const char* name = other.name.c_str();
            // Both references point into the same vector, so equal addresses mean the key under
            // test. All other keys must read as before, including absent ones, for which both
            // sides are "".
            EXPECT_EQ(Stored(after, name), &other == &key ? want : Stored(before, name)) << name;
        }
    }
}

// Encoding keys need an index from 0 to 5, so _fontSize6 and a bare _fontSize are unknown and not
// merely bad values. Numbers must use up the whole text and fit the key's range: "12abc" fails on
// its tail and 99999999999 is beyond 32 bits. Flag words are case-sensitive, so "TRUE" is refused.
TEST_F(PrefTest, SetByKeyRefusesUnknownKeysAndBadTextsAndTakesEveryFlagSpelling)
{
    const struct {
        const char* key;
        const char* text;
        const char* why;
    } kBad[] = {
        {"_noSuchKey", "1", "unknown preference _noSuchKey"},
        {"_fontSize6", "12", "unknown preference _fontSize6"},
        {"_fontSize", "12", "unknown preference _fontSize"},
        {"_httpProxyPort", "x", "bad value for _httpProxyPort: x"},
        {"_httpProxyPort", "", "bad value for _httpProxyPort: "},
        {"_cacheSize", "12abc", "bad value for _cacheSize: 12abc"},
        {"_cacheSize", "99999999999", "bad value for _cacheSize: 99999999999"},
        {"_useJavaScript", "maybe", "bad value for _useJavaScript: maybe"},
        {"_useJavaScript", "TRUE", "bad value for _useJavaScript: TRUE"},
        {"_refreshCache", "5", "bad value for _refreshCache: 5"},
        {"_fontSize0", "-3", "bad value for _fontSize0: -3"},
        {"_fixedFontMinSize5", "1000", "bad value for _fixedFontMinSize5: 1000"},
    };
    Pref p;
    for (auto& c : kBad) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        std::string why;
        EXPECT_FALSE(p.SetByKey(c.key, c.text, &why));
        // The message is compared whole, so its wording, the key and the rejected text are all
        // fixed.
        EXPECT_EQ(why, c.why);
    }
    // Nothing changed.
    EXPECT_EQ(p.HttpProxyPort(), -1);
    EXPECT_EQ(p.CacheSize(), 10);
    EXPECT_TRUE(p.UseJavaScript());
    EXPECT_EQ(p.RefreshCache(), kRefreshOncePerSession);
    EXPECT_EQ(p.FontSize(kCentralEuropean), 12);
    EXPECT_EQ(p.FixedFontMinSize(kWestern), 9);

    const struct {
        const char* text;
        bool value;
    } kFlags[] = {{"true", true}, {"1", true}, {"yes", true}, {"false", false}, {"0", false}, {"no", false}};
    for (auto& c : kFlags) {
        SCOPED_TRACE(c.text);
        // Set to the opposite first, so that a call which accepted the text but changed nothing
        // would fail.
        p.SetLaunchDownloaded(!c.value);
        // The reason is optional, and null may be passed for it.
        EXPECT_TRUE(p.SetByKey("_launchDownloaded", c.text, nullptr));
        EXPECT_EQ(p.LaunchDownloaded(), c.value);
    }
}
