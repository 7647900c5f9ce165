// Several threads fetching at once share ConnectionMgr::Default.
#include "Engine/Http/ConnectionMgr.h"
#include "tests/Engine/Http/HttpTestUtil.h"
#include "tests/Support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
        threads.emplace_back([&, t] {
            for (int i = 0; i < kFetches; i++) {
                std::string path = (i % 2 ? "/chunked/" : "/plain/") + std::to_string(t) + "/" + std::to_string(i);
                std::unique_ptr<Url> url = MakeUrl(server.Url(path.c_str()));
                Resource* r = nullptr;
                if (httpGetter(url.get(), &r) == 0 && BodyOf(r) == "body of " + path)
                    good++;
                delete r;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(good.load(), kThreads * kFetches);
    EXPECT_EQ(server.RequestCount(), size_t(kThreads * kFetches));
    EXPECT_EQ(ConnectionMgr::Default.Pending(), 0);
}
