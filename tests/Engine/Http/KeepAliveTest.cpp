// Kept-alive connections: which answers leave a connection for the next
// request, how the pool reuses, times out and makes room, and what happens
// when the server has closed a kept connection meanwhile.
#include "Engine/Base/Trace.h"
#include "Engine/Http/ConnectionMgr.h"
#include "Engine/Loading/Cache.h"
#include "Engine/Loading/ResourceGetter.h"
#include "Platform/Core/Looper.h"
#include "tests/Engine/Http/HttpTestUtil.h"
#include "tests/Support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using After = TestHttpResponse::After;

// Sets a trace bit for one scope.
class ScopedTrace {
public:
    // The member takes the current mask before the body runs, so the new bits are added to those
    // already set. The destructor writes that whole mask back, which also drops bits that other
    // code set meanwhile; nested scopes therefore have to end in reverse order.
    explicit ScopedTrace(uint32_t bits) : old(enableTrace.load()) { enableTrace.store(old | bits); }
    ~ScopedTrace() { enableTrace.store(old); }

private:
    uint32_t old;
};

// Swaps the idle time-out, in milliseconds, for one scope. The value is static to ConnectionMgr,
// so without the restore a short limit would carry over into later blocks and tests.
class ScopedIdleTimeout {
public:
    explicit ScopedIdleTimeout(int ms) : old(ConnectionMgr::IdleTimeout()) { ConnectionMgr::SetIdleTimeout(ms); }
    ~ScopedIdleTimeout() { ConnectionMgr::SetIdleTimeout(old); }

private:
    int old;
};

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The tests count idle connections in ConnectionMgr::Default, which outlives each of them.
// Emptying it before a test makes the counts start from zero; emptying it afterwards keeps
// connections to finished servers from reaching the next test.
class KeepAliveTest : public testing::Test {
protected:
    void SetUp() override { ConnectionMgr::Default.CloseIdle(); }
    void TearDown() override { ConnectionMgr::Default.CloseIdle(); }
};

}   // namespace

TEST_F(KeepAliveTest, AnswersThatKeepTheConnection)
{
    // Works together with the 2500 ms bound below: a client that waited for more bytes after the
    // answer would sit out these 4000 ms and fail it. The servers that hold the connection open
    // make such a wait possible.
    ScopedTimeout timeout(4000);
    // Turned on for the reuse line that the loop looks for in the second fetch's standard error.
    ScopedTrace trace(kTraceHttp);
    // Two cases turn on details: with "keep-alive, close" in one header, close wins, and "oneXX"
    // under a length of 3 leaves "XX" behind, which would otherwise be read as the start of the
    // next answer.
    const struct {
        const char* name;
        TestHttpResponse first;
        bool kept;
    } kCases[] = {
        {"by length", TestHttpResponse::Length("one"), true},
        {"by chunks", TestHttpResponse::Chunked({"o", "ne"}), true},
        {"by chunks with a trailer",
            TestHttpResponse::Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\none\r\n0\r\nX-T: 1\r\n\r\n",
                After::KeepOpen),
            true},
        {"no content", TestHttpResponse::NoContent(), true},
        {"HTTP/1.0 saying keep-alive",
            TestHttpResponse::Raw("HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 3\r\n\r\none",
                After::KeepOpen),
            true},
        {"Connection: close",
            TestHttpResponse::Length("one", "text/html", 200, "Connection: keep-alive, close\r\n"), false},
        {"HTTP/1.0 by default",
            TestHttpResponse::Raw("HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\none", After::KeepOpen), false},
        {"until close", TestHttpResponse::UntilClose("one"), false},
        {"more bytes than its length",
            TestHttpResponse::Raw("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\noneXX", After::KeepOpen), false},
        {"chunks without their end",
            TestHttpResponse::Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\none\r\n0\r\n",
                After::KeepOpen),
            false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestHttpServer server;
        server.Enqueue(c.first);
        // The queue belongs to the server, not to a connection, so this answers the second request
        // whether it comes over the kept connection or a new one.
        server.Enqueue(TestHttpResponse::Length("two"));
        FetchResult first = Fetch(server.Url("/1"));
        EXPECT_LT(first.elapsedMs, 2500);
        // Has to be read before the second fetch, which takes a connection from the pool and
        // leaves its own there.
        EXPECT_EQ(ConnectionMgr::Default.IdleCount(), c.kept ? 1 : 0);
        FetchResult second = Fetch(server.Url("/2"));
        EXPECT_EQ(second.body, "two") << second.errors;
        EXPECT_EQ(server.Connections(), c.kept ? 1 : 2);
        std::string reuse = "Reuse connection to : 127.0.0.1:" + std::to_string(server.Port()) + "\n";
        EXPECT_EQ(second.errors.find(reuse) != std::string::npos, c.kept) << second.errors;
        // The second answer leaves a connection too. Left in the pool, it would make the next kept
        // case count 2 idle connections instead of 1.
        ConnectionMgr::Default.CloseIdle();
    }
}

TEST_F(KeepAliveTest, EachServerHasItsOwnConnections)
{
    // Same host, other port; other scheme on the same port's neighbour:
    // nothing is shared across them.
    TestHttpServer a, b;
    TestHttpServer secure;
    ASSERT_TRUE(secure.UseTestTls());
    for (TestHttpServer* s : {&a, &b, &secure})
        s->SetHandler([](const TestHttpRequest& r) { return TestHttpResponse::Length("at " + r.target); });
    // The servers take turns, so the pool holds connections to the others when each is asked
    // again. Nine requests over three connections mean that rounds two and three reused them; one
    // lent to the wrong server would upset these counts.
    for (int round = 0; round < 3; round++) {
        for (TestHttpServer* s : {&a, &b, &secure}) {
            FetchResult f = Fetch(s->Url("/x"));
            EXPECT_EQ(f.body, "at /x") << f.errors;
        }
    }
    EXPECT_EQ(a.Connections(), 1);
    EXPECT_EQ(b.Connections(), 1);
    EXPECT_EQ(secure.Connections(), 1);
    EXPECT_EQ(ConnectionMgr::Default.IdleCount(), 3);
}

TEST_F(KeepAliveTest, PageAndPicturesThroughTheWorker)
{
    // As a page loads: the page, then its pictures, one after the other
    // through the frame's worker, all over one kept connection.
    class Inbox : public BLooper {
    public:
        Inbox() : BLooper("inbox", 10, 100) {}
    } inbox;
    // The test calls MessageReceived itself, so each request is handled in the test's thread and
    // is done before the next one starts. That order is what lets 21 requests share a single
    // connection.
    ResourceGetter worker(&inbox);
    for (bool secure : {false, true}) {
        SCOPED_TRACE(secure ? "https" : "http");
        // With an empty cache each URL has to go to the server, which the request count below
        // relies on.
        Cache::cache.ClearAll();
        TestHttpServer server;
        if (secure) {
            ASSERT_TRUE(server.UseTestTls());
        }
        // The path is part of the body, so an answer stored under the wrong URL shows up in the
        // comparison at the end.
        server.SetHandler([](const TestHttpRequest& r) {
            return TestHttpResponse::Length("bytes of " + r.target, r.target == "/page.html" ? "text/html" : "image/png");
        });
        std::vector<std::string> urls = {server.Url("/page.html")};
        for (int i = 0; i < 20; i++)
            urls.push_back(server.Url(("/pic" + std::to_string(i) + ".png").c_str()));
        testing::internal::CaptureStderr();
        for (const std::string& url : urls) {
            BMessage request(kMsgGetImage);
            request.AddString("url", url.c_str());
            worker.MessageReceived(&request);
        }
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(server.RequestCount(), urls.size());
        EXPECT_EQ(server.Connections(), 1);
        for (const std::string& url : urls) {
            // Queued, so this looks the resource up in the cache without fetching it; what it
            // finds was put there by the worker.
            Url cached(url.c_str(), nullptr, true, false);
            Resource* r = cached.GetResource();
            ASSERT_NE(r, nullptr) << url;
            EXPECT_EQ(BodyOf(r), "bytes of " + url.substr(url.find('/', 8)));
        }
    }
    Cache::cache.ClearAll();
}

TEST_F(KeepAliveTest, IdleConnectionsCloseOnTimeAndWhenThePoolIsFull)
{
    {
        ScopedIdleTimeout idle(200);
        TestHttpServer server;
        server.SetHandler([](const TestHttpRequest&) { return TestHttpResponse::Length("x"); });
        Fetch(server.Url("/a"));
        EXPECT_EQ(ConnectionMgr::Default.IdleCount(), 1);
        // Closed by the pool's own closer, with no request to notice it.
        Pause(1000);
        EXPECT_EQ(ConnectionMgr::Default.IdleCount(), 0);
        Fetch(server.Url("/b"));
        EXPECT_EQ(server.Connections(), 2);
        // The connection of "/b" may still be idle here, and the next block expects to count just
        // its own.
        ConnectionMgr::Default.CloseIdle();
    }
    {
        // The server's own limit shortens the pool's.
        TestHttpServer server;
        server.SetHandler(
            [](const TestHttpRequest&) { return TestHttpResponse::Length("x", "text/plain", 200, "Keep-Alive: timeout=1\r\n"); });
        Fetch(server.Url("/a"));
        EXPECT_EQ(ConnectionMgr::Default.IdleCount(), 1);
        // The header's limit is one second. The check tells something only as long as the idle
        // time-out restored by the block above is longer than this pause.
        Pause(1500);
        EXPECT_EQ(ConnectionMgr::Default.IdleCount(), 0);
    }
    {
        // Twelve servers for ten slots: the two kept longest make room.
        std::vector<std::unique_ptr<TestHttpServer>> servers;
        // With ten places, the fetches from servers 10 and 11 push out the connections of servers
        // 0 and 1.
        for (int i = 0; i < 12; i++) {
            servers.push_back(std::make_unique<TestHttpServer>());
            servers.back()->SetHandler([](const TestHttpRequest&) { return TestHttpResponse::Length("x"); });
            Fetch(servers.back()->Url("/first"));
        }
        EXPECT_EQ(ConnectionMgr::Default.IdleCount(), 10);
        // Server 0 lost its connection and needs a second one, which in turn pushes out the oldest
        // left, that of server 2. Server 11 is among the newest, so its first connection still
        // serves.
        Fetch(servers[0]->Url("/again"));
        Fetch(servers[11]->Url("/again"));
        EXPECT_EQ(servers[0]->Connections(), 2);
        EXPECT_EQ(servers[11]->Connections(), 1);
    }
}

TEST_F(KeepAliveTest, ServerClosedTheKeptConnection)
{
    ScopedTrace trace(kTraceHttp);
    // Closed while idle: noticed before the request goes, a new connection
    // is taken at once.
    {
        TestHttpServer server;
        server.SetIdleCloseMs(100);
        server.SetHandler([](const TestHttpRequest& r) { return TestHttpResponse::Length("for " + r.target); });
        Fetch(server.Url("/1"));
        // Four times the server's idle limit, so its close has reached the client before the next
        // request is written. That is why no "asking again" line may appear.
        Pause(400);
        FetchResult f = Fetch(server.Url("/2"));
        EXPECT_EQ(f.body, "for /2") << f.errors;
        EXPECT_EQ(server.Connections(), 2);
        EXPECT_EQ(f.errors.find("asking again"), std::string::npos) << f.errors;
    }

    // Closed just as the request came (the server hangs up without a word
    // on every later request of a connection). hangUps: how many times.
    const struct {
        const char* name;
        ProtocolMethod method;
        int hangUps;
        int rc;
        size_t requests;   // what the server saw of the second fetch
    } kCases[] = {
        {"a GET goes again on a new connection", kMethodGet, 1, 0, 2},
        {"only once", kMethodGet, 2, -1, 2},
        {"a POST goes again too", kMethodPost, 1, 0, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestHttpServer server;
        // Atomic because the handler runs in the server's threads, while the test's own thread is
        // blocked in Fetch.
        std::atomic<int> hangUps{c.hangUps};
        // "/first" is answered normally to leave a kept connection behind. With one hang-up,
        // "/second" fails on connection 1 and is answered on connection 2; with two, both tries
        // fail and the fetch returns -1.
        server.SetHandler([&hangUps](const TestHttpRequest& r) {
            if (r.target != "/first" && hangUps > 0) {
                hangUps--;
                return TestHttpResponse::HangUp();
            }
            return TestHttpResponse::Length("answer to " + r.method);
        });
        ASSERT_EQ(Fetch(server.Url("/first")).rc, 0);
        FetchResult f = Fetch(server.Url("/second"), c.method, {"q=1"});
        EXPECT_EQ(f.rc, c.rc) << f.errors;
        // Also guards the indexing below: seen[1] and seen[2] exist once three requests have
        // arrived.
        ASSERT_TRUE(server.WaitForRequests(1 + c.requests, 2000));
        // Gives an unwanted third try time to arrive, so that the exact count below would catch
        // it.
        Pause(100);
        std::vector<TestHttpRequest> seen = server.Requests();
        EXPECT_EQ(seen.size(), 1 + c.requests);
        EXPECT_EQ(seen[1].connection, 1);
        EXPECT_EQ(seen[1].method, c.method == kMethodPost ? "POST" : "GET");
        if (c.requests > 1) {
            EXPECT_EQ(seen[2].connection, 2);
            EXPECT_EQ(seen[2].target, "/second");
            EXPECT_NE(f.errors.find("was closed by the server: asking again on a new one"), std::string::npos);
        }
        if (c.rc == 0) {
            EXPECT_EQ(f.body, std::string("answer to ") + (c.method == kMethodPost ? "POST" : "GET"));
            // Matters most for the POST, whose body has to be sent whole a second time.
            EXPECT_EQ(seen[2].body, seen[1].body) << "the same request again";
        } else {
            EXPECT_NE(f.errors.find("Reason : The server closed the connection without answering\n"), std::string::npos)
                << f.errors;
        }
    }
}

TEST_F(KeepAliveTest, AnAnswerNobodyAskedForIsNeverTakenForTheNext)
{
    // A server out of step sends more than the answer asked for. Whenever
    // the extra bytes are there before the next request is written (in the
    // same segment, or sent apart a moment later) the connection is not
    // used again: the next request gets its own answer on a new one.
    ScopedTrace trace(kTraceHttp);
    const std::string first = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nfirst";
    // A complete, well-formed answer of the same length as the first: taken by mistake, it would
    // load without an error and show only in the body.
    const std::string extra = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nextra";
    // The last two numbers of Trickle are the bytes per piece and the milliseconds between pieces.
    // The slowest case sends the 69 bytes of the extra answer in ten pieces of at most 7, some 50
    // ms in all, well within the 300 ms pause below.
    const struct {
        const char* name;
        TestHttpResponse response;
    } kCases[] = {
        {"an extra answer in the same segment", TestHttpResponse::Raw(first + extra, After::KeepOpen)},
        {"an extra answer sent apart before the next request",
            TestHttpResponse::Trickle(first, extra, extra.size(), 50)},
        {"the answer twice", TestHttpResponse::Trickle(first, first, first.size(), 1)},
        {"the extra answer in pieces", TestHttpResponse::Trickle(first, extra, 7, 5)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestHttpServer server;
        server.Enqueue(c.response);
        // The queued response goes to the first request; the handler answers those after it,
        // naming their target so that a shifted answer is recognised.
        server.SetHandler([](const TestHttpRequest& r) { return TestHttpResponse::Length("own answer to " + r.target); });
        FetchResult one = Fetch(server.Url("/1"));
        EXPECT_EQ(one.body, "first");
        Pause(300);   // whatever the server sends unasked has come
        FetchResult two = Fetch(server.Url("/2"));
        EXPECT_EQ(two.body, "own answer to /2") << two.errors;
        FetchResult three = Fetch(server.Url("/3"));
        EXPECT_EQ(three.body, "own answer to /3") << three.errors;
        // "/1" used the first connection, "/2" opened the second and "/3" reused it: only the
        // connection with stray bytes is given up.
        EXPECT_EQ(server.Connections(), 2);
        ConnectionMgr::Default.CloseIdle();
    }
}
