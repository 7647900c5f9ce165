// The real binary with hostile state files: what stands where the settings,
// the cookies and the cache log belong can neither hang the start nor make
// the exit write somewhere else, and what the browser creates is private.
#include "tests/Support/TestHttpServer.h"
#include "tests/Support/TestPaths.h"
#include "tests/Support/VelnorProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each test its own directory with one local page. The config path is only named here, so a
// test decides whether it exists before the browser starts.
class StateFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("velnor-state-e2e");
        ASSERT_FALSE(dir.empty());
        // Set after the assertion above, so an empty path is never handed to the cleanup.
        cleanup.path = dir;
        config = dir + "/config";
        page = "file://" + WriteTestFile(dir, "page.html", "<p>state</p>");
    }
    // Uses lstat, so a symbolic link is judged itself and not its target. A missing path gives 0,
    // which matches none of the modes wanted below.
    static mode_t Mode(const std::string& path)
    {
        struct stat st;
        return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }
    std::string dir, config, page;
    ScopedRemove cleanup;
};

}   // namespace

TEST_F(StateFilesTest, FifosAndLinksNeitherHangNorRedirect)
{
    ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((config + "/Velnor").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((config + "/Velnor/NetCache").c_str(), 0700), 0);
    for (const std::string& fifo : {config + "/Velnor/Velnor", config + "/Velnor/NetCache/CacheLog",
             dir + "/Cookies.data"})
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << fifo;
    const QStringList args{"--render", QString::fromStdString(dir + "/out.png"), QString::fromStdString(page)};
    VelnorRun r = RunVelnor(args, config, dir, 20000);
    ASSERT_TRUE(r.finished) << "the start hung on a FIFO";
    EXPECT_EQ(r.exitCode, 0) << r.err;

    // With cookies to write, a link in place of the cookie file is
    // replaced by the file, never written through.
    ASSERT_EQ(unlink((dir + "/Cookies.data").c_str()), 0);
    std::string target = WriteTestFile(dir, "elsewhere", "example.com / 0 A=1\n");
    ASSERT_EQ(symlink(target.c_str(), (config + "/Velnor/Cookies.data").c_str()), 0);
    r = RunVelnor(args, config, dir, 20000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadTestFile(target), "example.com / 0 A=1\n");
    struct stat st;
    ASSERT_EQ(lstat((config + "/Velnor/Cookies.data").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadTestFile(config + "/Velnor/Cookies.data"), "example.com / 0 A=1\n");
}

TEST_F(StateFilesTest, WhatTheBrowserCreatesIsPrivate)
{
    // A cookie with an expiry is kept at exit.
    TestHttpServer server;
    server.Route("/", TestHttpResponse::Length("<p>state</p>", "text/html", 200, "Set-Cookie: A=1; Max-Age=600\r\n"));
    VelnorRun r = RunVelnor({"--render", QString::fromStdString(dir + "/out.png"), QString::fromStdString(server.Url("/"))},
        config, dir, 20000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const struct {
        std::string path;
        mode_t mode;
    } kWant[] = {
        {config + "/Velnor", 0700},
        {config + "/Velnor/NetCache", 0700},
        {config + "/Velnor/Velnor", 0600},
        {config + "/Velnor/NetCache/CacheLog", 0600},
        {config + "/Velnor/Cookies.data", 0600},
    };
    for (const auto& want : kWant) {
        SCOPED_TRACE(want.path);
        EXPECT_EQ(Mode(want.path), want.mode);
    }
}
