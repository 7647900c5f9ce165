// Several threads fetching at once share ConnectionMgr::Default; Stop from
// another thread reaches an exchange on a kept connection.
#include "Engine/Http/ConnectionMgr.h"
#include "Engine/Loading/Cache.h"
#include "Engine/Loading/ResourceGetter.h"
#include "Platform/Core/Looper.h"
#include "tests/Engine/Http/HttpTestUtil.h"
#include "tests/Support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// Six workers make five fetches each, 30 in all, with even i asking for a plain body and odd i for
// a chunked one. Each body repeats its own path, so an answer that reaches the wrong worker fails
// the comparison.
TEST(HttpThreadTest, WorkersFetchAtOnce)
{
    TestHttpServer server;
    ASSERT_TRUE(server.Ok());
    server.SetHandler([](const TestHttpRequest& r) {
        if (r.target.find("/chunked") == 0)
            return TestHttpResponse::Chunked({"body of ", r.target});
        return TestHttpResponse::Length("body of " + r.target);
    });
    const int kThreads = 6;
    const int kFetches = 5;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        // t is copied because the loop changes it while workers run; the rest is captured by
        // reference and outlives them through the joins below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kFetches; i++) {
                std::string path = (i % 2 ? "/chunked/" : "/plain/") + std::to_string(t) + "/" + std::to_string(i);
                std::unique_ptr<Url> url = MakeUrl(server.Url(path.c_str()));
                Resource* r = nullptr;
                // Fetch would not do here: it captures standard error, and googletest allows one
                // such capture at a time in the process.
                if (httpGetter(url.get(), &r) == 0 && BodyOf(r) == "body of " + path)
                    good++;
                delete r;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(good.load(), kThreads * kFetches);
    // One request per fetch: a repeated request would raise the count above 30.
    EXPECT_EQ(server.RequestCount(), size_t(kThreads * kFetches));
    EXPECT_EQ(ConnectionMgr::Default.Pending(), 0);
}

TEST(HttpThreadTest, KeptConnectionsSharedByWorkers)
{
    // Workers take kept connections from the pool and give them back while
    // the pool's closer expires idle ones and another thread empties it.
    int oldIdle = ConnectionMgr::IdleTimeout();
    ConnectionMgr::SetIdleTimeout(30);
    TestHttpServer plain;
    TestHttpServer secure;
    ASSERT_TRUE(secure.UseTestTls());
    for (TestHttpServer* s : {&plain, &secure})
        s->SetHandler([](const TestHttpRequest& r) { return TestHttpResponse::Length("body of " + r.target); });
    const int kThreads = 6;
    const int kFetches = 12;
    std::atomic<int> good{0};
    std::atomic<bool> done{false};
    std::thread emptier([&] {
        while (!done.load()) {
            ConnectionMgr::Default.CloseIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(7));
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kFetches; i++) {
                // Neighbouring workers start on opposite servers and then alternate: worker 0 goes
                // plain, secure, plain, while worker 1 goes secure, plain, secure.
                TestHttpServer& server = (i + t) % 2 ? secure : plain;
                std::string path = "/" + std::to_string(t) + "/" + std::to_string(i);
                std::unique_ptr<Url> url = MakeUrl(server.Url(path.c_str()));
                Resource* r = nullptr;
                if (httpGetter(url.get(), &r) == 0 && BodyOf(r) == "body of " + path)
                    good++;
                delete r;
                // A pause follows every third fetch, from 20 ms for worker 0 to 45 ms for worker
                // 5, so the pauses fall on both sides of the idle time-out of 30.
                if (i % 3 == 2)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20 + t * 5));
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // Set only once the workers are joined, so the pool is being emptied for as long as they run;
    // until it is set, the emptier's loop does not end.
    done = true;
    emptier.join();
    EXPECT_EQ(good.load(), kThreads * kFetches);
    EXPECT_EQ(ConnectionMgr::Default.Pending(), 0);
    // Fewer than 72 connections for 72 fetches means that at least one connection was used again.
    EXPECT_LT(plain.Connections() + secure.Connections(), kThreads * kFetches);
    ConnectionMgr::Default.CloseIdle();
    ConnectionMgr::SetIdleTimeout(oldIdle);
}

TEST(HttpThreadTest, StopReachesAnExchangeOnAKeptConnection)
{
    // The worker's second request goes over the connection its first one
    // left open, to a server that never answers it; Stop from another
    // thread ends the wait at once, and the connection is not kept.
    class Inbox : public BLooper {
    public:
        Inbox() : BLooper("inbox", 10, 10) {}
    } inbox;
    // 20 seconds lies far beyond the 5 seconds allowed below, so a time-out cannot pass for a
    // successful stop.
    ScopedTimeout timeout(20000);
    for (bool secure : {false, true}) {
        SCOPED_TRACE(secure ? "https" : "http");
        // With the pool and the cache emptied, both requests have to reach this round's server,
        // and the first cannot use a connection from an earlier round.
        ConnectionMgr::Default.CloseIdle();
        Cache::cache.ClearAll();
        TestHttpServer server;
        if (secure) {
            ASSERT_TRUE(server.UseTestTls());
        }
        server.Route("/page.html", TestHttpResponse::Length("<p>page</p>"));
        server.Route("/silent.png", TestHttpResponse::Silent());
        ResourceGetter worker(&inbox);
        testing::internal::CaptureStderr();
        auto start = std::chrono::steady_clock::now();
        std::thread fetching([&] {
            for (const char* path : {"/page.html", "/silent.png"}) {
                BMessage request(kMsgGetImage);
                request.AddString("url", server.Url(path).c_str());
                worker.MessageReceived(&request);
            }
        });
        // The second request's arrival shows that the worker has moved past the page and on to the
        // path that stays silent.
        ASSERT_TRUE(server.WaitForRequests(2, 10000));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));   // into the receive
        worker.AbortFetch();
        fetching.join();
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // Two requests over one connection prove that the second used the kept one.
        EXPECT_EQ(server.Connections(), 1);
        EXPECT_NE(errors.find("Reason : Stopped\n"), std::string::npos) << errors;
        EXPECT_EQ(ConnectionMgr::Default.IdleCount(), 0);
        EXPECT_EQ(ConnectionMgr::Default.Pending(), 0);
        Cache::cache.ClearAll();
    }
}
