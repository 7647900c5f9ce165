#include "Engine/Loading/Cookies.h"
#include "Engine/Loading/Singletons.h"
#include "Prefs/Model/Settings.h"
#include "tests/Engine/Loading/CacheFixture.h"

#include <unistd.h>

namespace {

// A run in miniature: the singletons start in a private settings root and
// working folder, a local page is loaded, and the orderly exit writes the
// settings file, the cookie store's file and the cache log.
class CacheExitTest : public CacheFixture {
protected:
    void SetUp() override
    {
        CacheFixture::SetUp();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd = cwd;
        oldCacheSize = Pref::Default.CacheSize();
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        CookiesMgr::Default.Clear();
        Pref::Default.SetCacheSize(oldCacheSize);
        (void)chdir(oldCwd.c_str());
        CacheFixture::TearDown();
    }
    std::string oldCwd;
    int oldCacheSize = 0;
};

}   // namespace

TEST_F(CacheExitTest, LoadingALocalPageAndExitingLeavesTheThreeFiles)
{
    // The store's file, with a cookie whose time has passed, and the
    // working folder's, which is only read.
    create_directory((dir + "/Velnor").c_str(), 0700);
    WriteFile(dir + "/Velnor/Cookies.data",
        "# cookies\nexample.com / 4102444800 first=1\n.example.org /a 0 second=2\nold.example / 1000 gone=1\n");
    WriteFile(dir + "/Cookies.data", "work.example / 0 here=1\n");
    WriteFile(dir + "/index.html", "<html><body>local page</body></html>");

    testing::internal::CaptureStdout();
    StartSingletons();
    testing::internal::GetCapturedStdout();
    ASSERT_NE(Pref::Default.AppDir(), nullptr);
    EXPECT_TRUE(Exists(folder));

    Url page(("file://" + dir + "/index.html").c_str(), nullptr, false, false);
    ASSERT_NE(page.GetResource(), nullptr);
    EXPECT_EQ(page.GetResource()->size, 36);
    // What the HTTP client would have left for an image of the page.
    Cache::cache.AddResource("http://127.0.0.1/logo.gif", Memory("GIF89a", "image/gif"));
    Pref::Default.SetCacheSize(23);

    testing::internal::CaptureStderr();
    StopSingletons();
    StopSingletons();   // once only
    std::string err = testing::internal::GetCapturedStderr();
    // The local page has no copy in memory: it is not saved, and not
    // reported as a failed save.
    EXPECT_EQ(err.find("Could not save"), std::string::npos) << err;

    // Settings: every key, with the value changed during the run.
    {
        Settings store("Velnor/Velnor");
        ASSERT_EQ(store.Status(), B_OK);
        int32 size = 0;
        ASSERT_EQ(store.FindInt32("_cacheSize", &size), B_OK);
        EXPECT_EQ(size, 23);
        const char* location = nullptr;
        ASSERT_EQ(store.FindString("_cacheLocation", &location), B_OK);
        EXPECT_EQ(std::string(location), folder);
        EXPECT_GE(store.CountNames(), 65);
    }
    // Cookies: the store's own, in their order, whole expiry, private.
    EXPECT_EQ(ReadFile(dir + "/Velnor/Cookies.data"), "example.com / 4102444800 first=1\nexample.org /a 0 second=2\n");
    EXPECT_FALSE(Exists(dir + "/Cookies.out"));
    struct stat st;
    ASSERT_EQ(stat((dir + "/Velnor/Cookies.data").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Cache log: the image, not the local file (it has no copy to save).
    auto lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 8u);
    EXPECT_EQ(lines[0][4], "http://127.0.0.1/logo.gif");
    EXPECT_EQ(lines[0][5], "image/gif");
    EXPECT_EQ(ReadFile(folder + lines[0][3]), "GIF89a");
    EXPECT_FALSE(Exists(LogFile() + ".new"));

    // The next start finds the image in the cache.
    Cache::cache.Init();
    Resource* logo = Held("http://127.0.0.1/logo.gif");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(std::string(logo->CachedFile()), folder + lines[0][3]);
}
