// A server that stops talking costs the client one time-out and one line on
// standard error, wherever in the exchange it stops.
#include "Engine/Http/ConnectionMgr.h"
#include "tests/Engine/Http/HttpTestUtil.h"
#include "tests/Support/Loopback.h"
#include "tests/Support/TestHttpServer.h"
#include "tests/Support/TextCount.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

TEST(HttpTimeoutTest, SilentServerGivesUp)
{
    ScopedTimeout timeout(300);
    using After = TestHttpResponse::After;
    const struct {
        const char* name;
        TestHttpResponse response;
        int rc;
        std::string body;
    } kCases[] = {
        {"never answers", TestHttpResponse::Silent(), -1, ""},
        {"stops inside the status line", TestHttpResponse::Raw("HTTP/1.1 200", After::KeepOpen), -1, ""},
        {"stops inside the headers", TestHttpResponse::Raw("HTTP/1.1 200 OK\r\nX-A: 1\r\n", After::KeepOpen), -1,
            ""},
        {"stops inside the body",
            TestHttpResponse::Raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789", After::KeepOpen), 0,
            "0123456789"},
        {"stops between chunks",
            TestHttpResponse::Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n", After::KeepOpen),
            0, "ok"},
        {"no length, never closes", TestHttpResponse::Raw("HTTP/1.1 200 OK\r\n\r\nopen", After::KeepOpen), 0,
            "open"},
    };
    // The same over TLS: every receive of a secure connection has the same
    // time-out.
    for (bool secure : {false, true})
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + (secure ? " (https)" : ""));
        TestHttpServer server;
        if (secure) {
            ASSERT_TRUE(server.UseTestTls());
        }
        server.Enqueue(c.response);
        FetchResult f = Fetch(server.Url("/slow"));
        EXPECT_EQ(f.rc, c.rc) << f.errors;
        EXPECT_EQ(f.body, c.body);
        EXPECT_GE(f.elapsedMs, 250);
        EXPECT_LT(f.elapsedMs, 3000);
        std::string line = "HttpServerConnection: no answer from 127.0.0.1:" + std::to_string(server.Port())
            + " within 300 ms\n";
        EXPECT_EQ(Count(f.errors, line), 1u) << f.errors;
        if (c.rc != 0) {
            EXPECT_NE(f.errors.find("Reason : Server did not answer in time\n"), std::string::npos) << f.errors;
        }
    }
}

TEST(HttpTimeoutTest, TricklingHeadGetsNoMoreTimeThanASilentOne)
{
    // A byte every 40 ms would keep a time-out per receive waiting for
    // ever; the head as a whole has 400 ms, wherever it trickles.
    ScopedTimeout timeout(400);
    const struct {
        const char* name;
        TestHttpResponse response;
    } kCases[] = {
        {"status line", TestHttpResponse::Trickle("", "HTTP/1.1 200 OK" + std::string(100, ' ') + "\r\n\r\n", 1, 40)},
        {"header lines", TestHttpResponse::Trickle("HTTP/1.1 200 OK\r\n", std::string(100, 'X') + ": 1\r\n\r\n", 1, 40)},
    };
    for (bool secure : {false, true})
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + (secure ? " (https)" : ""));
        TestHttpServer server;
        if (secure) {
            ASSERT_TRUE(server.UseTestTls());
        }
        server.Enqueue(c.response);
        FetchResult f = Fetch(server.Url("/trickle"));
        EXPECT_EQ(f.rc, -1) << f.errors;
        EXPECT_GE(f.elapsedMs, 350);
        EXPECT_LT(f.elapsedMs, 2500);
        EXPECT_NE(f.errors.find("no answer from 127.0.0.1:" + std::to_string(server.Port()) + " within 400 ms\n"),
            std::string::npos) << f.errors;
        EXPECT_NE(f.errors.find("Reason : Server did not answer in time\n"), std::string::npos) << f.errors;
    }

    // A TLS handshake the server never answers: a plain server waits for
    // a request head that a client hello never ends.
    TestHttpServer plain;
    std::string https = "https://127.0.0.1:" + std::to_string(plain.Port()) + "/";
    FetchResult f = Fetch(https);
    EXPECT_EQ(f.rc, -1);
    EXPECT_LT(f.elapsedMs, 2500);
    EXPECT_NE(f.errors.find("Reason : Server did not answer in time\n"), std::string::npos) << f.errors;
}

TEST(HttpTimeoutTest, BodyThatKeepsComingIsReadWholeAndOneThatStallsIsCut)
{
    // The time-out bounds each wait for the body's next bytes: a byte
    // every 40 ms for three times the 400 ms comes whole, in pieces of any
    // size; a pause longer than the time-out ends the body there.
    ScopedTimeout timeout(400);
    const std::string slow(30, 'b');
    std::string chunks;
    for (int i = 0; i < 30; i++)
        chunks += "1\r\nb\r\n";
    chunks += "0\r\n\r\n";
    const std::string big(5 * 70 * 1024, 'k');
    TestHttpResponse stalled = TestHttpResponse::Length(std::string(20, 's') + std::string(20, 't'), "text/plain");
    stalled.trickleFrom = stalled.bytes.size() - 20;
    stalled.pieceBytes = 20;
    stalled.pieceMs = 1200;
    const struct {
        const char* name;
        TestHttpResponse response;
        size_t body;     // the bytes kept
        bool complete;
    } kCases[] = {
        {"a byte at a time", TestHttpResponse::Trickle("HTTP/1.1 200 OK\r\nContent-Length: 30\r\n\r\n", slow, 1, 40),
            30, true},
        {"a chunk at a time", TestHttpResponse::Trickle("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                                  chunks, 1, 8), 30, true},
        {"big pieces", TestHttpResponse::Trickle(
                           "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n", big,
                           70 * 1024, 250), big.size(), true},
        {"a pause longer than the time-out", stalled, 20, false},
    };
    for (bool secure : {false, true})
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + (secure ? " (https)" : ""));
        TestHttpServer server;
        if (secure) {
            ASSERT_TRUE(server.UseTestTls());
        }
        server.Enqueue(c.response);
        FetchResult f = Fetch(server.Url("/steady"));
        EXPECT_EQ(f.rc, 0) << f.errors;
        ASSERT_TRUE(f.resource);
        EXPECT_EQ(f.resource->complete, c.complete) << f.errors;
        EXPECT_EQ(f.body.size(), c.body);
        if (c.complete) {
            EXPECT_GE(f.elapsedMs, 900);
            EXPECT_EQ(f.errors.find("within 400 ms"), std::string::npos) << f.errors;
        } else {
            EXPECT_NE(f.errors.find("no answer from 127.0.0.1:" + std::to_string(server.Port()) + " within 400 ms\n"),
                std::string::npos) << f.errors;
        }
    }
}

TEST(HttpTimeoutTest, ConnectGivesUp)
{
    // A listener whose accept queue is full drops new handshakes, so a
    // connect to it never completes.
    int port = 0;
    int listener = ListenOnLoopback(0, &port);
    ASSERT_GE(listener, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    std::vector<int> fillers;
    for (int i = 0; i < 8; i++) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(fd);
    }
    usleep(100 * 1000);

    ScopedTimeout timeout(300);
    FetchResult f = Fetch("http://127.0.0.1:" + std::to_string(port) + "/x");
    EXPECT_EQ(f.rc, -1);
    EXPECT_LT(f.elapsedMs, 3000);
    if (f.errors.find("connect: ") != std::string::npos) {
        // Kernels set to reset overflowing handshakes refuse at once instead.
        for (int fd : fillers)
            close(fd);
        close(listener);
        GTEST_SKIP() << "the kernel refused the connection instead of dropping it: " << f.errors;
    }
    EXPECT_NE(f.errors.find("HttpServerConnection: could not connect to 127.0.0.1:" + std::to_string(port) + " within 300 ms\n"), std::string::npos) << f.errors;
    EXPECT_NE(f.errors.find("Reason : Could not connect to server\n"), std::string::npos);
    for (int fd : fillers)
        close(fd);
    close(listener);
}
