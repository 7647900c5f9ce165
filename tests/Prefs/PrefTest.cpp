/*
 * These cases check how preference values travel between Pref's accessors, the settings file and
 * copies of the object. A case that reads a file first writes it at Velnor/Velnor in the fixture's
 * private directory, through Settings, through Pref setters and Save(), or as raw text, and then
 * builds a new Pref and queries it. The writer sits in an inner block, so it is gone before the
 * reader is constructed. With Settings that order is required, because the end of the block is
 * what puts its values on disk.
 */
#include "Prefs/Model/Pref.h"
#include "Prefs/Model/Settings.h"
#include "tests/Prefs/PrefsFixture.h"

#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

class PrefTest : public PrefsFixture {};

// Any successful stat() counts, a folder included, and every stat() failure reads as "not there".
bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Formats whose %d takes the encoding number. Their order is the order of the keys within one
// encoding, and the save test relies on indexes 0 and 3 being the two string keys.
const char* const kEncodingKeys[] = {
    "_fontFamily%d", "_fontSize%d", "_fontMinSize%d", "_fixedFontFamily%d", "_fixedFontSize%d", "_fixedFontMinSize%d",
};

}   // namespace

TEST_F(PrefTest, FirstStartYieldsTheDefaultsOfEveryField)
{
    Pref p;
    // Empty: the start page shipped with the browser.
    EXPECT_STREQ(p.HomePage(), "");
    // Asserted rather than expected, since strncmp below would dereference a null pointer.
    ASSERT_NE(p.SearchPage(), nullptr);
    // Compares the seven characters of the scheme only, so the default search address may change
    // without breaking this test.
    EXPECT_EQ(std::strncmp(p.SearchPage(), "http://", 7), 0);
    EXPECT_STREQ(p.DownloadDirectory(), "/boot/home/");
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
    // Both encodings hold the same text, so this compares the pointers: each encoding must own its
    // string, or replacing one would disturb the other.
    EXPECT_NE(p.FontFamily(kCyrillic), p.FontFamily(kGreek));   // separate copies
    const bool flags[] = {p.ShowImages(), p.ShowBgImages(), p.ShowAnimations(), p.UnderlineLinks(),
        p.HaikuErrors(), p.UseFonts(), p.UseBgColors(), p.UseFgColors(), p.PlaySounds(), p.FlickerFree(),
        p.UseJavaScript(), p.WarnEnterSecureSite(), p.WarnLeaveSecureSite(), p.Online()};
    for (bool f : flags)
        EXPECT_TRUE(f);
    EXPECT_FALSE(p.EnableProxies());
    // An unset proxy name is null, which differs from a name set to the empty string; an unset
    // port is -1.
    EXPECT_EQ(p.HttpProxyName(), nullptr);
    EXPECT_EQ(p.HttpProxyPort(), -1);
    EXPECT_EQ(p.FtpProxyName(), nullptr);
    EXPECT_EQ(p.FtpProxyPort(), -1);
    EXPECT_EQ(p.MaxConnections(), 3);
    // The default cache folder lies under the configuration root, so it follows the fixture's
    // temporary directory.
    EXPECT_EQ(std::string(p.CacheLocation()), dir + "/Velnor/NetCache/");
    EXPECT_EQ(p.RefreshCache(), kRefreshOncePerSession);
    EXPECT_EQ(p.CacheSize(), 10);
    EXPECT_EQ(p.UnsecureFormWarning(), kFormWarnAlways);
    EXPECT_EQ(p.Encoding(), 0);
    EXPECT_EQ(p.AppDir(), nullptr);
}

TEST_F(PrefTest, SaveWritesEveryKeyWithItsTypeInOrder)
{
    {
        Pref p;
        // Nothing was changed beforehand: Save() writes the values that are still defaults too.
        p.Save();
    }
    Settings store("Velnor/Velnor");
    ASSERT_EQ(store.Status(), B_OK);
    // Expected names and types in file order; entry i is compared with the i-th name in the store.
    std::vector<std::pair<std::string, type_code>> want = {
        {"_homePage", B_STRING_TYPE}, {"_searchPage", B_STRING_TYPE}, {"_downloadDirectory", B_STRING_TYPE},
        {"_newWindowAction", B_INT32_TYPE}, {"_cookieAction", B_INT32_TYPE}, {"_launchDownloaded", B_BOOL_TYPE},
        {"_daysInGo", B_INT32_TYPE}};
    for (int i = 0; i < kDisplayEncodings; i++)
        for (int k = 0; k < 6; k++) {
            char key[40];
            // With i = 2 and k = 1 this gives "_fontSize2". The longest format plus any int fits
            // in 40 bytes.
            std::snprintf(key, sizeof key, kEncodingKeys[k], i);
            want.push_back({key, k == 0 || k == 3 ? B_STRING_TYPE : B_INT32_TYPE});
        }
    for (const char* key : {"_showImages", "_showBgImages", "_showAnimations", "_underlineLinks", "_haikuErrors",
             "_useFonts", "_useBgColors", "_useFgColors", "_playSounds", "_flickerFree", "_useJavaScript",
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

    // The loop below visits only the expected entries, so this count is what catches an additional
    // key.
    ASSERT_EQ(store.CountNames(), int32(want.size()));
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE(want[i].first);
        const char* name = nullptr;
        type_code type = 0;
        // B_ANY_TYPE makes the index run over the names of all types, which is what lets the loop
        // check their order across types.
        ASSERT_EQ(store.GetInfo(B_ANY_TYPE, int32(i), &name, &type), B_OK);
        EXPECT_EQ(std::string(name), want[i].first);
        EXPECT_EQ(type, want[i].second);
    }
}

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
    EXPECT_STREQ(p.DownloadDirectory(), "/boot/home/");
    EXPECT_STREQ(p.FontFamily(kWestern), "Dutch801 Rm BT");
}

TEST_F(PrefTest, ValuesRoundTripIncludingFalseAndTheEmptyProxyName)
{
    {
        Pref p;
        p.SetLaunchDownloaded(false);
        // The empty string must come back as a set name, unlike the null default.
        p.SetHttpProxyName("");
        p.SetHttpProxyPort(3128);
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
    // Starts false, so the check below proves that the call set it.
    bool hasName = false;
    EXPECT_EQ(p.HttpProxyNameCopy(&hasName), "");
    EXPECT_TRUE(hasName);
    EXPECT_EQ(p.HttpProxyPort(), 3128);
    EXPECT_STREQ(p.FontFamily(kJapanese), "Mincho");
    // An encoding that was not edited; a value stored under the wrong number would show up here.
    EXPECT_STREQ(p.FontFamily(kUnicode), "Dutch801 Rm BT");
    EXPECT_EQ(p.FixedFontSize(kGreek), 15);
    EXPECT_EQ(p.NewWindowAction(), kHomePage);
    EXPECT_EQ(p.UnsecureFormWarning(), kFormWarnNever);
    EXPECT_EQ(p.Encoding(), 4);
}

TEST_F(PrefTest, KeysOfAnotherTypeOrUnknownEnumValuesKeepTheDefault)
{
    {
        Settings store("Velnor/Velnor");
        store.SetString("_cacheSize", "big");
        store.SetInt32("_homePage", 3);
        // If an int32 were converted to bool, this 0 would read as false; the default true must
        // survive instead.
        store.SetInt32("_launchDownloaded", 0);
        // 42 here and 7 below have the right type but match no enumerator, so the range check is
        // what rejects them.
        store.SetInt32("_newWindowAction", 42);
        store.SetInt32("_refreshCache", 7);
        // A valid value among the bad ones: a rejected key must not stop the others from being
        // read.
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
        FILE* f = std::fopen(SettingsFile().c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("garbage that is not a flattened message", f);
        std::fclose(f);
    }
    Pref p;
    EXPECT_EQ(p.CacheSize(), 10);
    EXPECT_STREQ(p.FixedFontFamily(kWestern), "Courier10 BT");
}

TEST_F(PrefTest, CopyAndAssignmentCopyStoredFieldsButNotAppDirOrOnline)
{
    Pref a;
    a.Init();
    ASSERT_NE(a.AppDir(), nullptr);
    // Kept as a string of its own, so the later comparison does not depend on a pointer into the
    // object being assigned to.
    const std::string appDir = a.AppDir();
    Pref copy(a);   // made "before Init" as far as copy is concerned
    EXPECT_EQ(copy.AppDir(), nullptr);
    copy.SetCacheSize(77);
    copy.SetHomePage("http://example.org/");
    copy.SetOnline(false);
    // Takes the cache size and home page from copy, while a keeps its own folder and stays online
    // although copy is offline.
    a = copy;
    EXPECT_EQ(a.CacheSize(), 77);
    EXPECT_STREQ(a.HomePage(), "http://example.org/");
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
    // Position 0 means that the path starts with the build directory.
    EXPECT_EQ(std::string(p.AppDir()).find(VELNOR_BINARY_DIR), 0u);
    // The search starts at the last character, so null means no trailing slash: for "/a/b" it
    // looks at "b" alone.
    EXPECT_EQ(std::strchr(p.AppDir() + std::strlen(p.AppDir()) - 1, '/'), nullptr);
}

TEST_F(PrefTest, DestroyingAnObjectOtherThanDefaultDoesNotWriteTheFile)
{
    {
        Pref edited;
        edited.SetCacheSize(99);   // a cancelled edit
    }
    // The private directory starts without this file, so its absence shows that construction, the
    // setter and destruction all left the disk alone.
    EXPECT_FALSE(FileExists(SettingsFile()));
}
