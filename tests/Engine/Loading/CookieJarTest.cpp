// The cookie store: what it refuses, what a request gets and in which
// order, replacement and deletion, the limits, the preference, and its
// files.
#include "Engine/Loading/CookieAsker.h"
#include "Engine/Loading/Cookies.h"
#include "Prefs/Model/Pref.h"
#include "tests/Engine/Loading/CookieTestSupport.h"
#include "tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Handed to the store as the current time, so expiry results do not depend on the clock:
// Max-Age=60 set at kNow expires at kNow + 60. The file tests below read the real clock instead,
// because Start() and Shutdown() take no time argument.
constexpr int64_t kNow = 1700000000;
// The path matters beyond matching: a cookie set from this page without a Path gets the directory
// /a, which the expected strings below rely on.
const CookieTarget kHttp{"www.example.com", "/a/b.html", false};
const CookieTarget kHttps{"www.example.com", "/a/b.html", true};

std::string Stored(const CookiesMgr& store)
{
    std::string s;
    for (const Cookie& c : store.Cookies())
        s += (s.empty() ? "" : " | ") + c.Pair() + " " + (c.hostOnly ? "=" : ".") + c.domain + c.path;
    return s;
}

}   // namespace

// Each row runs against a store of its own, so an accepted cookie cannot influence the next row
// and the size of a stored result is exactly 1.
TEST(CookieJarTest, RefusesWhatAPageMayNotSet)
{
    // A reason is compared from its first character but need not be complete, which is why one row
    // gives just "a __Host- name" for the longer message spelled out in the row above it.
    const struct {
        CookieTarget page;
        std::string value;
        const char* why;   // null: stored
    } kCases[] = {
        {kHttp, "a=1; Domain=example.com", nullptr},
        {kHttp, "a=1; Domain=other.com", "its domain does not match the host"},
        {kHttp, "a=1; Domain=ww.example.com", "its domain does not match the host"},
        {kHttp, "a=1; Domain=sub.www.example.com", "its domain does not match the host"},
        {kHttp, "a=1; Domain=com", "its domain is a public suffix"},
        {{"shop.example.co.uk", "/", false}, "a=1; Domain=co.uk", "its domain is a public suffix"},
        {{"shop.example.co.uk", "/", false}, "a=1; Domain=example.co.uk", nullptr},
        {{"github.io", "/", false}, "a=1; Domain=github.io", nullptr},   // the host itself: host-only
        {{"127.0.0.1", "/", false}, "a=1; Domain=0.0.1", "its domain does not match the host"},
        {kHttp, "a=1; Secure", "Secure from a page that is not https"},
        {kHttps, "a=1; Secure", nullptr},
        {kHttps, "__Secure-a=1", "a __Secure- name without Secure"},
        {kHttps, "__secure-a=1; Secure", nullptr},
        {kHttps, "__Host-a=1; Secure; Path=/", nullptr},
        {kHttps, "__Host-a=1; Secure", "a __Host- name without Secure, with a Domain or with a Path other than /"},
        {kHttps, "__Host-a=1; Secure; Path=/; Domain=example.com", "a __Host- name"},
        {kHttps, "__Host-a; Secure; Path=/", "no name and a value that starts like a __Secure- or __Host- name"},
        {kHttp, "big=" + std::string(5000, 'x'), "larger than 4096 bytes"},
        {kHttp, "a=b\x01", "a control byte in it"},
    };
    for (const auto& c : kCases) {
        // Cut to 60 characters so that the row with a value of 5000 bytes does not flood a failure
        // message.
        SCOPED_TRACE(c.page.host + ": " + c.value.substr(0, 60));
        CookiesMgr store;
        CapturedErr err;
        CookiesMgr::Outcome got = store.SetFromHttp(c.page, c.value, kNow);
        // Taken before the checks, so that the captured text can be printed with whichever of them
        // fails.
        std::string lines = err.Take();
        if (!c.why) {
            EXPECT_EQ(got, CookiesMgr::Outcome::kStored) << lines;
            EXPECT_EQ(store.Cookies().size(), 1u);
        } else {
            EXPECT_EQ(got, CookiesMgr::Outcome::kRefused);
            EXPECT_TRUE(store.Cookies().empty());
            // One line naming the host and the reason, never the value.
            EXPECT_EQ(lines.find("Cookie "), 0u) << lines;
            EXPECT_NE(lines.find(" from " + c.page.host + " refused: " + c.why), std::string::npos) << lines;
            EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
            // Only the oversized row has a run of x in its value, so this is the row that proves
            // the value stays out of the message; the others pass it trivially.
            EXPECT_EQ(lines.find("xxxxx"), std::string::npos);
        }
    }
}

// The cookies are created in a deliberate order: host, dom and later all end up with the path /a,
// so only their creation order can decide how they are sent.
TEST(CookieJarTest, DomainPathAndHostOnlyAsStoredAndSent)
{
    CookiesMgr store;
    for (const char* v : {"host=1", "dom=2; Domain=.EXAMPLE.com", "deep=3; Path=/a/b", "root=4; Path=/",
             "other=5; Path=/abc", "later=6; Path=/a"})
        ASSERT_EQ(store.SetFromHttp(kHttp, v, kNow), CookiesMgr::Outcome::kStored) << v;
    // Without a Path the cookie takes the directory of the page.
    EXPECT_EQ(Stored(store), "host=1 =www.example.com/a | dom=2 .example.com/a | deep=3 =www.example.com/a/b | "
                             "root=4 =www.example.com/ | other=5 =www.example.com/abc | later=6 =www.example.com/a");
    // For /a/b/c the path /a/b comes first, then the three cookies of /a as created, then /. The
    // cookie of /abc stays out, as it does not match by whole segments. Requests to other hosts
    // under example.com get only dom=2, the one cookie set with a Domain.
    const struct {
        CookieTarget request;
        const char* sent;
    } kRequests[] = {
        // Longer paths first; among equal paths the earlier created first.
        {{"www.example.com", "/a/b/c", false}, "deep=3; host=1; dom=2; later=6; root=4"},
        {{"www.example.com", "/abc", false}, "other=5; root=4"},
        {{"www.example.com", "/a", false}, "host=1; dom=2; later=6; root=4"},
        {{"shop.example.com", "/a/x", false}, "dom=2"},
        {{"sub.www.example.com", "/a", false}, "dom=2"},
        {{"example.com", "/a", true}, "dom=2"},
        {{"example.org", "/a", false}, ""},
    };
    for (const auto& r : kRequests) {
        SCOPED_TRACE(r.request.host + r.request.path);
        EXPECT_EQ(store.CookieHeader(r.request, kNow), r.sent);
    }
}

// The steps share one store and each expected state builds on the step before, so rows cannot be
// reordered or removed on their own.
TEST(CookieJarTest, ReplacesInPlaceDeletesAndLeavesSecureCookiesAlone)
{
    CookiesMgr store;
    // Deleting reports kDeleted only if there was a cookie to delete; an expired cookie without a
    // stored twin is kIgnored. The second s=2 row differs from the secure cookie in both path and
    // domain and is still refused, because its name alone would let it shadow the secure one. The
    // last row comes from https without Secure, so it replaces s and takes the secure flag away.
    const struct {
        const CookieTarget* page;
        const char* value;
        CookiesMgr::Outcome outcome;
        const char* after;
    } kSteps[] = {
        {&kHttp, "a=1; Path=/", CookiesMgr::Outcome::kStored, "a=1 =www.example.com/"},
        {&kHttp, "b=2; Path=/", CookiesMgr::Outcome::kStored, "a=1 =www.example.com/ | b=2 =www.example.com/"},
        // The same name, domain and path: a new value where the old one was.
        {&kHttp, "a=3; Path=/", CookiesMgr::Outcome::kStored, "a=3 =www.example.com/ | b=2 =www.example.com/"},
        // Another path or a domain cookie is another cookie.
        {&kHttp, "a=4; Path=/x", CookiesMgr::Outcome::kStored,
            "a=3 =www.example.com/ | b=2 =www.example.com/ | a=4 =www.example.com/x"},
        {&kHttp, "a=5; Path=/x; Max-Age=0", CookiesMgr::Outcome::kDeleted, "a=3 =www.example.com/ | b=2 =www.example.com/"},
        {&kHttp, "b=; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT", CookiesMgr::Outcome::kDeleted,
            "a=3 =www.example.com/"},
        {&kHttp, "gone=1; Max-Age=-1", CookiesMgr::Outcome::kIgnored, "a=3 =www.example.com/"},
        {&kHttps, "s=1; Secure; Path=/", CookiesMgr::Outcome::kStored, "a=3 =www.example.com/ | s=1 =www.example.com/"},
        // A page that is not https can neither replace, shadow nor delete it.
        {&kHttp, "s=2; Path=/", CookiesMgr::Outcome::kRefused, "a=3 =www.example.com/ | s=1 =www.example.com/"},
        {&kHttp, "s=2; Path=/a; Domain=example.com", CookiesMgr::Outcome::kRefused,
            "a=3 =www.example.com/ | s=1 =www.example.com/"},
        {&kHttp, "s=; Path=/; Max-Age=0", CookiesMgr::Outcome::kRefused, "a=3 =www.example.com/ | s=1 =www.example.com/"},
        {&kHttps, "s=3; Path=/", CookiesMgr::Outcome::kStored, "a=3 =www.example.com/ | s=3 =www.example.com/"},
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.value);
        // Refused steps write a line to the error output; capturing it keeps the test's own output
        // readable.
        CapturedErr quiet;
        EXPECT_EQ(store.SetFromHttp(*step.page, step.value, kNow), step.outcome);
        EXPECT_EQ(Stored(store), step.after);
    }
    // A cookie whose time has come is no longer sent.
    ASSERT_EQ(store.SetFromHttp(kHttp, "soon=1; Path=/; Max-Age=10", kNow), CookiesMgr::Outcome::kStored);
    // Max-Age=10 ends at kNow + 10 exactly: the cookie is sent at + 9 and no longer at + 10. That
    // s=3 goes to a plain http page shows that its replacement in the last step dropped the secure
    // flag.
    EXPECT_EQ(store.CookieHeader(kHttp, kNow + 9), "a=3; s=3; soon=1");
    EXPECT_EQ(store.CookieHeader(kHttp, kNow + 10), "a=3; s=3");
}

// Two limits are checked one after the other, first the one per site and then the one for the
// whole store.
TEST(CookieJarTest, PastTheLimitsTheOldestGoFirst)
{
    CookiesMgr store;
    // 55 cookies of one site, on several of its hosts.
    for (int i = 0; i < 55; i++) {
        // The hosts alternate, 28 cookies for shop and 27 for www, so neither reaches the limit
        // alone. Only counting both as the site example.com drops the five oldest, n0 to n4, and
        // leaves n5 in front.
        CookieTarget page{i % 2 ? "www.example.com" : "shop.example.com", "/", false};
        ASSERT_EQ(store.SetFromHttp(page, "n" + std::to_string(i) + "=v", kNow), CookiesMgr::Outcome::kStored);
    }
    std::vector<Cookie> kept = store.Cookies();
    ASSERT_EQ(kept.size(), CookiesMgr::kMaxPerSite);
    EXPECT_EQ(kept.front().name, "n5");
    EXPECT_EQ(kept.back().name, "n54");

    // 3000 in all: 61 sites of 50 each leave the last 3000.
    store.Clear();
    // 61 times 50 is 3050, and no site goes past its own limit, so only the total can push cookies
    // out. The 50 too many are exactly those of s0.example, which leaves n0 of s1.example as the
    // oldest.
    for (int site = 0; site < 61; site++)
        for (int i = 0; i < 50; i++)
            store.SetFromHttp({"s" + std::to_string(site) + ".example", "/", false}, "n" + std::to_string(i) + "=v",
                kNow);
    kept = store.Cookies();
    ASSERT_EQ(kept.size(), CookiesMgr::kMaxCookies);
    EXPECT_EQ(kept.front().domain, "s1.example");
    EXPECT_EQ(kept.front().name, "n0");
}

// One store lives through several preferences, which shows that the preference is looked up for
// each new cookie and not fixed when the store is made.
TEST(CookieJarTest, PreferenceRejectsOrAsksOncePerSite)
{
    ScopedCookieAction reject(kCookieReject);
    CookiesMgr store;
    {
        CapturedErr err;
        EXPECT_EQ(store.SetFromHttp(kHttp, "a=1", kNow), CookiesMgr::Outcome::kRefused);
        EXPECT_NE(err.Take().find("refused: the preference refuses new cookies"), std::string::npos);
    }
    ScopedCookieAction ask(kCookieAsk);
    {
        // No one to ask (headless): refused, with the reason.
        CapturedErr err;
        EXPECT_EQ(store.SetFromHttp(kHttp, "a=1", kNow), CookiesMgr::Outcome::kRefused);
        EXPECT_NE(err.Take().find("refused: the preference says Ask and there is no window to ask in"),
            std::string::npos);
    }
    auto asker = std::make_shared<ScriptedAsker>();
    store.SetAsker(asker);
    // Each entry is an answer and whether to remember it for the site. The first is not
    // remembered, so b=1 is asked about later although a=1 was let in. The second also settles
    // cdn.example.net, being of the same site as ads.example.net. The third settles c=1. Six
    // cookies thus lead to three questions.
    asker->answers = {{CookieAnswer::kAccept, false}, {CookieAnswer::kReject, true}, {CookieAnswer::kAccept, true}};
    {
        CapturedErr quiet;
        EXPECT_EQ(store.SetFromHttp(kHttp, "a=1; Max-Age=60", kNow), CookiesMgr::Outcome::kStored);
        // A new value of a cookie let in is not asked about again.
        EXPECT_EQ(store.SetFromHttp(kHttp, "a=2; Max-Age=60", kNow), CookiesMgr::Outcome::kStored);
        EXPECT_EQ(store.SetFromHttp({"ads.example.net", "/", false}, "t=1", kNow), CookiesMgr::Outcome::kRefused);
        EXPECT_EQ(store.SetFromHttp({"cdn.example.net", "/", false}, "t=2", kNow), CookiesMgr::Outcome::kRefused);
        EXPECT_EQ(store.SetFromHttp(kHttps, "b=1; Secure", kNow), CookiesMgr::Outcome::kStored);
        EXPECT_EQ(store.SetFromHttp(kHttp, "c=1", kNow), CookiesMgr::Outcome::kStored);
    }
    // Must stop the test on failure, because the lines below index into the questions.
    ASSERT_EQ(asker->questions.size(), 3u);
    const CookieQuestion& first = asker->questions[0];
    EXPECT_EQ(first.site, "example.com");
    EXPECT_EQ(first.host, "www.example.com");
    EXPECT_EQ(first.name, "a");
    EXPECT_EQ(first.value, "1");
    EXPECT_FALSE(first.session);
    EXPECT_EQ(first.expires, kNow + 60);
    EXPECT_EQ(asker->questions[1].site, "example.net");
    EXPECT_TRUE(asker->questions[1].session);
    EXPECT_TRUE(asker->questions[2].secure);
    EXPECT_EQ(store.SiteAnswers(), (std::map<std::string, bool>{{"example.com", true}, {"example.net", false}}));
    EXPECT_EQ(Stored(store), "a=2 =www.example.com/a | b=1 =www.example.com/a | c=1 =www.example.com/a");

    // Whatever the preference, a server may delete its own cookie.
    ScopedCookieAction rejectAgain(kCookieReject);
    // Sent from the same page as c=1, so the default path /a and the host-only scope are the same
    // and the stored cookie is found.
    EXPECT_EQ(store.SetFromHttp(kHttp, "c=; Max-Age=0", kNow), CookiesMgr::Outcome::kDeleted);
    store.SetAsker(nullptr);
}

// The store reads a Cookies.data from the settings folder and another from the current folder.
// Both are therefore replaced for each test, which keeps the user's own files out of it.
class CookieFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        root = std::make_unique<PrivateConfigRoot>("velnor-cookies");
        ASSERT_FALSE(root->Path().empty());
        work = MakeTempDir("velnor-cookies-work");
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd = cwd;
        ASSERT_EQ(chdir(work.c_str()), 0);
        storeFile = root->Path() + "/Velnor/Cookies.data";
    }
    // The current folder belongs to the whole process, so it is set back before the temporary one
    // is removed; otherwise later tests would run in a folder that no longer exists.
    void TearDown() override
    {
        (void)chdir(oldCwd.c_str());
        RemoveTree(work);
    }
    std::unique_ptr<PrivateConfigRoot> root;
    std::string work, oldCwd, storeFile;
};

// Follows cookies from both files and from http through one run, then checks what a second store
// finds on disk.
TEST_F(CookieFilesTest, WhatOutlivesTheRunAndWhatDoesNot)
{
    const int64_t now = int64_t(std::time(nullptr));
    const std::string later = std::to_string(now + 3600);
    // The line starting with # is passed over without a message and is not in the file written
    // later. Expiry 1000 is long past, while 0 means no expiry and not an expired cookie.
    WriteTestFile(storeFile, "# kept\nexample.com / 0 old=1\nexample.com / 1000 expired=1\n"
                             "www.example.com /a " + later + " login=abc hostonly;secure\n");
    // The cookie named old has the same name, domain and path as the one in the store's file, so
    // it takes that one's place in the list; w is new and goes to the end.
    WriteTestFile(work + "/Cookies.data", "example.com / 0 old=from-work\nwork.example / 0 w=1\n");
    {
        CookiesMgr run;
        CapturedErr err;
        run.Start();
        EXPECT_EQ(err.Take(), "");
        // The expired one is gone; the working folder's replaces its twin.
        EXPECT_EQ(Stored(run), "old=from-work .example.com/ | login=abc =www.example.com/a | w=1 .work.example/");
        // The login cookie needs all of its host, path and https here; the next request fails on
        // the host alone, since hostonly shuts out subdomains.
        EXPECT_EQ(run.CookieHeader({"www.example.com", "/a", true}, now), "login=abc; old=from-work");
        EXPECT_EQ(run.CookieHeader({"sub.www.example.com", "/a", true}, now), "old=from-work");
        run.SetFromHttp({"site.example", "/", false}, "session=1", now);
        run.SetFromHttp({"site.example", "/", false}, "lasting=1; Max-Age=600", now);
        run.RememberAnswer("ads.example", false);
        run.Shutdown();
        EXPECT_TRUE(run.Cookies().empty());
    }
    // Session cookies and the working folder's are not written; the rest
    // are, in the order they were made, privately.
    EXPECT_EQ(ReadTestFile(storeFile), "www.example.com /a " + later + " login=abc secure;hostonly\n"
                                       "site.example / " + std::to_string(now + 600) + " lasting=1 hostonly\n");
    struct stat st;
    ASSERT_EQ(stat(storeFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadTestFile(root->Path() + "/Velnor/CookieSites"), "ads.example reject\n");
    EXPECT_EQ(access((work + "/Cookies.out").c_str(), F_OK), -1);

    // Reads only what the first run left on disk, so the lasting cookie and the remembered answer
    // must both have survived in the files.
    CookiesMgr next;
    next.Start();
    EXPECT_EQ(next.CookieHeader({"site.example", "/", false}, now), "lasting=1");
    EXPECT_EQ(next.SiteAnswers(), (std::map<std::string, bool>{{"ads.example", false}}));
    next.Clear();
}

TEST_F(CookieFilesTest, MissingFilesAreQuietBadOnesSaidOnce)
{
    {
        CookiesMgr store;
        CapturedErr err;
        store.Start();
        // Nothing to write and nothing there before: no file is made.
        store.Shutdown();
        EXPECT_EQ(err.Take(), "");
        EXPECT_EQ(access(storeFile.c_str(), F_OK), -1);
    }
    // 20 000 lines of junk around one cookie: one line for the file.
    std::string junk = "example.com / 0 good=1\n";
    for (int i = 0; i < 20000; i++)
        junk += i % 2 ? "junk\n" : "example.com / soon x=1\n";
    WriteTestFile(storeFile, junk);
    CookiesMgr store;
    CapturedErr err;
    // Skipped lines do not make loading fail; the result is false only further down, where the
    // file itself cannot be read.
    ASSERT_TRUE(store.LoadFrom(storeFile.c_str(), Cookie::kFromStoreFile));
    EXPECT_EQ(err.Take(), storeFile + ": 20000 lines skipped, the first (line 2): expiry is not a number\n");
    EXPECT_EQ(store.Cookies().size(), 1u);

    // A folder where the file belongs cannot be read: said so.
    ASSERT_EQ(mkdir((work + "/Cookies.data").c_str(), 0700), 0);
    EXPECT_FALSE(store.LoadFrom("Cookies.data", Cookie::kFromWorkingFile));
    // Compares the start of the text only. It matches at position 0 because the earlier Take()
    // already removed the message about skipped lines.
    EXPECT_EQ(err.Take().rfind("Could not read cookie file Cookies.data: ", 0), 0u);
    store.Clear();
}

// Were the file read a second time as the working folder's, its cookie would count as coming from
// there and would not be written at shutdown, so the user's cookies would be lost.
TEST_F(CookieFilesTest, ARunStartedInTheSettingsFolderKeepsItsCookies)
{
    // There the working folder's file is the store's own: read once, and
    // written back.
    WriteTestFile(storeFile, "example.com / 0 kept=1\n");
    ASSERT_EQ(chdir((root->Path() + "/Velnor").c_str()), 0);
    CookiesMgr run;
    run.Start();
    EXPECT_EQ(run.Cookies().size(), 1u);
    run.Shutdown();
    EXPECT_EQ(ReadTestFile(storeFile), "example.com / 0 kept=1\n");
}
