// Several workers ask the server about the same stale copies at once while
// a window thread looks them up and empties the cache: each copy comes back
// once per 304, every request gets the page, and nothing is freed twice.
#include "Engine/Http/ConnectionMgr.h"
#include "Engine/Loading/Cache.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/Url.h"
#include "Prefs/Model/Pref.h"
#include "tests/Engine/Http/HttpTestUtil.h"
#include "tests/Support/TestHttpServer.h"
#include "tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

TEST(RevalidationThreadTest, WorkersCheckTheSameCopiesWhileTheWindowClears)
{
    PrivateConfigRoot root("velnor-revalidate-threads");
    ASSERT_FALSE(root.Path().empty());
    // Pref::Default outlives this test, so the old location is kept here and put back at the end.
    const std::string oldLocation = Pref::Default.CacheLocationCopy();
    Pref::Default.SetCacheLocation((root.Path() + "/Velnor/NetCache/").c_str());
    Cache::cache.Init();
    TestHttpServer server;
    // Stale at once, with a tag: every request asks, every second answer is
    // a 304.
    std::atomic<int> answers{0};
    // The tag is tested first, so only requests with If-None-Match move the counter: the first of
    // them gets a 304, the second the full page, the third a 304 again. A request without a tag
    // gets the page and leaves the count alone.
    server.SetHandler([&answers](const TestHttpRequest& r) {
        if (r.HasHeader("If-None-Match") && answers++ % 2 == 0)
            return TestHttpResponse::Raw("HTTP/1.1 304 Not Modified\r\nETag: \"t\"\r\n\r\n",
                TestHttpResponse::After::KeepOpen);
        return TestHttpResponse::Length("page " + r.target, "text/html", 200,
            "ETag: \"t\"\r\nCache-Control: max-age=0\r\n");
    });
    const int kWorkers = 4;
    const int kRounds = 25;
    std::atomic<bool> done{false};
    std::atomic<int> good{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; w++) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < kRounds; i++) {
                // Workers 0 and 3 ask for the same paths in the same order: p0, p1, p2, p0 and so
                // on.
                std::string path = "/p" + std::to_string((w + i) % 3) + ".html";
                Url url(server.Url(path.c_str()).c_str(), nullptr, false, false);
                Resource* r = url.GetResource();
                // A null resource or a wrong body is not counted, and shows as a total under 100
                // after the join.
                if (r && BodyOf(r) == "page " + path)
                    good++;
            }
        });
    }
    std::thread window([&] {
        for (int i = 0; !done.load(); i++) {
            std::string path = "/p" + std::to_string(i % 3) + ".html";
            UrlQuery query;
            query.SetUrl(server.Url(path.c_str()).c_str());
            Url look(&query, nullptr, Url::NoLookup{});
            if (Resource* r = look.GetArrived())
                (void)BodyOf(r);
            // Rounds 0, 7, 14 and so on empty the cache while workers may be using it.
            if (i % 7 == 0)
                Cache::cache.ClearAll();
            std::this_thread::yield();
        }
    });
    for (std::thread& t : workers)
        t.join();
    // Set only after the workers are joined, so the lookups and clearings last as long as they do.
    // Without it the window's loop would not end and its join would hang.
    done = true;
    window.join();
    EXPECT_EQ(good.load(), kWorkers * kRounds);
    for (int i = 0; i < 3; i++) {
        std::string url = server.Url(("/p" + std::to_string(i) + ".html").c_str());
        // Zero is fine, as a clearing may have come last; two would mean the same page is held
        // twice.
        EXPECT_LE(Cache::cache.CountLines(url.c_str()), 1);
    }
    Cache::cache.Shutdown();
    Pref::Default.SetCacheLocation(oldLocation.c_str());
    ConnectionMgr::Default.CloseIdle();
}
