// The cache asking a loopback server whether its copy still holds: the
// validators a request carries, what a 304 and a 200 leave, when the
// refresh preference makes a request ask, working offline, no-store, a
// failed check, and the validators kept across a restart.
#include "Engine/Http/ConnectionMgr.h"
#include "tests/Engine/Http/HttpTestUtil.h"
#include "tests/Engine/Loading/CacheFixture.h"
#include "tests/Support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <ctime>
#include <mutex>

namespace {

// A page that changes when a test says so: a request that names its
// current tag (or a date not before its change) gets a 304.
class VersionedPage {
public:
    void Set(const std::string& body, const std::string& etag, const std::string& headers)
    {
        std::lock_guard<std::mutex> l(lock);
        current = body;
        tag = etag;
        extra = headers;
    }
    void SetNotModifiedHeaders(const std::string& headers)
    {
        std::lock_guard<std::mutex> l(lock);
        notModifiedHeaders = headers;
    }
    TestHttpResponse Answer(const TestHttpRequest& r)
    {
        std::lock_guard<std::mutex> l(lock);
        bool same = !tag.empty() && r.Header("If-None-Match") == tag;
        if (tag.empty() && r.HasHeader("If-Modified-Since"))
            same = true;   // the page of Last-Modified only never changes
        if (same)
            return TestHttpResponse::Raw("HTTP/1.1 304 Not Modified\r\n" + notModifiedHeaders + "\r\n",
                TestHttpResponse::After::KeepOpen);
        std::string headers = extra + (tag.empty() ? "" : "ETag: " + tag + "\r\n");
        return TestHttpResponse::Length(current, "text/html", 200, headers);
    }

private:
    std::mutex lock;
    std::string current, tag, extra, notModifiedHeaders;
};

class RevalidationTest : public CacheFixture {
protected:
    void SetUp() override
    {
        CacheFixture::SetUp();
        oldRefresh = Pref::Default.RefreshCache();
        ConnectionMgr::Default.CloseIdle();
        Cache::cache.Init();
        server.SetHandler([this](const TestHttpRequest& r) { return page.Answer(r); });
        url = server.Url("/page.html");
    }
    void TearDown() override
    {
        Pref::Default.SetRefreshCache(oldRefresh);
        Pref::Default.SetOnline(true);
        CacheFixture::TearDown();
        ConnectionMgr::Default.CloseIdle();
    }

    // A request as the download worker makes it: synchronous, through the
    // cache. The body it gets ("(none)" without a resource).
    std::string Get(Resource** got = nullptr)
    {
        testing::internal::CaptureStderr();
        Url u(url.c_str(), nullptr, false, false);
        errors = testing::internal::GetCapturedStderr();
        if (got)
            *got = u.GetResource();
        return u.GetResource() ? Body(u.GetResource()) : "(none)";
    }
    static std::string Body(Resource* r)
    {
        if (r->Data())
            return BodyOf(r);
        std::string body;
        if (!r->Open())
            return body;
        char block[512];
        for (int n; (n = r->ReadChar(block, sizeof block)) > 0;)
            body.append(block, size_t(n));
        r->Close();
        return body;
    }
    // A line of the log from an earlier run: the page in a file, dated
    // date, with a ninth field.
    void Logged(const std::string& body, long date, const std::string& ninth)
    {
        Cache::cache.Shutdown();
        WriteFile(folder + "Cache1-0.html", body);
        WriteFile(LogFile(), std::to_string(date) + " 0 0 Cache1-0.html " + url + " text/html 0 "
            + std::to_string(body.size()) + (ninth.empty() ? "" : " " + ninth) + "\n");
        Cache::cache.Init();
    }
    size_t Asked() const { return server.RequestCount(); }
    TestHttpRequest Last() const { return server.Requests().back(); }

    TestHttpServer server;
    VersionedPage page;
    std::string url;
    std::string errors;
    refresh_cache oldRefresh = kRefreshOncePerSession;
};

const char kImf[] = "Sun, 06 Nov 1994 08:49:37 GMT";

}   // namespace

TEST_F(RevalidationTest, AStaleCopyIsAskedAboutWithItsValidators)
{
    const std::string lastModified = std::string("Last-Modified: ") + kImf + "\r\n";
    const struct {
        const char* name;
        const char* etag;
        std::string headers;
        const char* changedTo;   // the server's new tag, or null when the page holds
        const char* ifNoneMatch;
        const char* ifModifiedSince;
    } kCases[] = {
        {"an entity tag", "\"v1\"", "Cache-Control: max-age=0\r\n", nullptr, "\"v1\"", ""},
        {"a weak entity tag", "W/\"v1\"", "Cache-Control: no-cache\r\n", nullptr, "W/\"v1\"", ""},
        {"Last-Modified", "", "Cache-Control: max-age=0\r\n" + lastModified, nullptr, "", kImf},
        {"both", "\"v1\"", "Expires: Thu, 01 Jan 1970 00:00:00 GMT\r\n" + lastModified, nullptr, "\"v1\"", kImf},
        {"changed on the server", "\"v1\"", "Cache-Control: max-age=0\r\n", "\"v2\"", "\"v1\"", ""},
        {"nothing to ask with", "", "Cache-Control: max-age=0\r\n", "", "", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Cache::cache.ClearAll();
        page.Set("<p>first</p>", c.etag, c.headers);
        page.SetNotModifiedHeaders("Cache-Control: max-age=3600\r\n");
        Resource* first = nullptr;
        ASSERT_EQ(Get(&first), "<p>first</p>") << errors;
        const size_t before = Asked();
        if (c.changedTo)
            page.Set("<p>second</p>", c.changedTo, c.headers);

        Resource* again = nullptr;
        std::string body = Get(&again);
        ASSERT_EQ(Asked(), before + 1) << "a stale copy is asked about";
        TestHttpRequest asked = Last();
        EXPECT_EQ(asked.Header("If-None-Match"), c.ifNoneMatch);
        EXPECT_EQ(asked.Header("If-Modified-Since"), c.ifModifiedSince);
        if (c.changedTo) {
            // A 200 replaces the copy.
            EXPECT_EQ(body, "<p>second</p>");
            EXPECT_NE(again, first);
        } else {
            // A 304: the same copy, with the 304's lifetime, so the next
            // request takes it without asking.
            EXPECT_EQ(body, "<p>first</p>");
            EXPECT_EQ(again, first);
            EXPECT_EQ(again->policy.maxAge, 3600);
            EXPECT_EQ(Get(), "<p>first</p>");
            EXPECT_EQ(Asked(), before + 1);
        }
        EXPECT_EQ(Cache::cache.StateOf(url.c_str()), Cache::kInMemory);
    }
}

TEST_F(RevalidationTest, TheRefreshPreferenceDecidesWhenToAsk)
{
    const long now = long(std::time(nullptr));
    const std::string fresh = "max-age=31536000,etag=\"v1\"";
    // copy: "run" fetched in this run, else a log line from an earlier one
    // whose answer arrived arrivedAgo seconds ago with the ninth field.
    const struct {
        const char* name;
        refresh_cache refresh;
        bool fromLog;
        long arrivedAgo;
        std::string ninth;
        std::vector<bool> asks;   // for each of the requests that follow
    } kCases[] = {
        {"every time, fetched this run", kRefreshEveryTime, false, 0, "", {true, true}},
        {"once per session, fetched this run", kRefreshOncePerSession, false, 0, "", {false, false}},
        {"once per session, from an earlier run", kRefreshOncePerSession, true, 60, fresh, {true, false}},
        {"once per day, checked an hour ago", kRefreshOncePerDay, true, 3600, fresh, {false, false}},
        {"once per day, checked two days ago", kRefreshOncePerDay, true, 2 * 86400, fresh, {true, false}},
        {"never, stale", kRefreshNever, true, 86400, "max-age=60,etag=\"v1\"", {false, false}},
        {"never, but it must be checked once stale", kRefreshNever, true, 86400,
            "max-age=60,must-revalidate,etag=\"v1\"", {true, false}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Cache::cache.ClearAll();
        page.Set("<p>page</p>", "\"v1\"", "Cache-Control: max-age=31536000\r\n");
        page.SetNotModifiedHeaders("Cache-Control: max-age=31536000\r\n");
        Pref::Default.SetRefreshCache(c.refresh);
        if (c.fromLog) {
            const long arrived = now - c.arrivedAgo;
            Logged("<p>page</p>", arrived, "received=" + std::to_string(arrived) + "," + c.ninth);
        } else {
            ASSERT_EQ(Get(), "<p>page</p>");
        }
        for (size_t i = 0; i < c.asks.size(); i++) {
            SCOPED_TRACE("request " + std::to_string(i + 1));
            const size_t before = Asked();
            EXPECT_EQ(Get(), "<p>page</p>") << errors;
            EXPECT_EQ(Asked() - before, c.asks[i] ? 1u : 0u);
            if (c.asks[i] && Asked() > before) {
                EXPECT_EQ(Last().Header("If-None-Match"), "\"v1\"") << "asked with the copy's tag";
            }
        }
    }
}

TEST_F(RevalidationTest, WorkingOfflineShowsWhatTheCacheHolds)
{
    const long day = long(std::time(nullptr)) - 86400;
    const struct {
        const char* name;
        std::string ninth;
        const char* shown;
    } kCases[] = {
        {"stale", "max-age=60,etag=\"v1\"", "<p>kept</p>"},
        {"stale, no-cache", "no-cache,etag=\"v1\"", "(none)"},
        {"stale, must-revalidate", "max-age=60,must-revalidate", "(none)"},
        {"fresh", "max-age=31536000", "<p>kept</p>"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Logged("<p>kept</p>", day, "received=" + std::to_string(day) + "," + c.ninth);
        Pref::Default.SetOnline(false);
        EXPECT_EQ(Get(), c.shown);
        EXPECT_EQ(Asked(), 0u) << "nothing goes to the network";
        Pref::Default.SetOnline(true);
    }
    // Nothing held: nothing shown, nothing asked.
    Cache::cache.ClearAll();
    Pref::Default.SetOnline(false);
    EXPECT_EQ(Get(), "(none)");
    EXPECT_EQ(Asked(), 0u);
}

TEST_F(RevalidationTest, NoStoreIsNeverReusedNorWritten)
{
    page.Set("<p>secret</p>", "\"s\"", "Cache-Control: no-store\r\n");
    EXPECT_EQ(Get(), "<p>secret</p>");
    EXPECT_EQ(Get(), "<p>secret</p>");
    EXPECT_EQ(Asked(), 2u);
    EXPECT_EQ(Last().Header("If-None-Match"), "\"s\"") << "an answer in memory may still be asked about";
    Cache::cache.Shutdown();
    EXPECT_EQ(ReadFile(LogFile()).find("/page.html"), std::string::npos) << ReadFile(LogFile());
}

TEST_F(RevalidationTest, AFailedCheckKeepsTheCopyForOfflineUseOnly)
{
    const long day = long(std::time(nullptr)) - 86400;
    Logged("<p>kept</p>", day, "received=" + std::to_string(day) + ",max-age=60,etag=\"v1\"");
    server.Stop();
    EXPECT_EQ(Get(), "(none)") << "a stale copy is not shown for a failed check";
    EXPECT_EQ(Cache::cache.StateOf(url.c_str()), Cache::kOnDisk);
    EXPECT_TRUE(Exists(folder + "Cache1-0.html"));
    // A navigation waiting for the check does not take it for what came.
    UrlQuery query;
    query.SetUrl(url.c_str());
    Url waiting(&query, nullptr, Url::NoLookup{});
    EXPECT_EQ(waiting.GetArrived(), nullptr);
    Pref::Default.SetOnline(false);
    EXPECT_EQ(Get(), "<p>kept</p>");
}

TEST_F(RevalidationTest, ValidatorsOutliveTheRun)
{
    page.Set("<p>page</p>", "\"v1\"", "Cache-Control: max-age=0, must-revalidate\r\n");
    ASSERT_EQ(Get(), "<p>page</p>");
    Cache::cache.Shutdown();
    auto lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 9u);
    EXPECT_NE(lines[0][8].find("max-age=0,must-revalidate,etag=\"v1\""), std::string::npos) << lines[0][8];

    // The next run asks with the tag and shows the file it kept.
    Cache::cache.Init();
    EXPECT_EQ(Get(), "<p>page</p>");
    EXPECT_EQ(Last().Header("If-None-Match"), "\"v1\"");
    EXPECT_EQ(Cache::cache.StateOf(url.c_str()), Cache::kOnDisk);
}
