// Secure fetches against local TLS servers whose certificates come from an
// authority made for the test: what it vouches for loads, by address and by
// name; every other certificate is refused with its reason, before any
// request is sent and without falling back to plain HTTP.
#include "Engine/Http/ConnectionMgr.h"
#include "Engine/Loading/GetterReason.h"
#include "tests/Engine/Http/HttpTestUtil.h"
#include "tests/Support/Loopback.h"
#include "tests/Support/TestHttpServer.h"
#include "tests/Support/TestTls.h"
#include "tests/Support/TinyProxy.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

TEST(HttpsTest, TrustedServerLoadsByAddressAndByName)
{
    TestCertificateAuthority& ca = TestCertificateAuthority::Shared();
    ASSERT_TRUE(ca.Ok());
    TestHttpServer server;
    ASSERT_TRUE(server.UseTls(ca.Issue({"localhost", "127.0.0.1"})));
    server.Route("/page.html", TestHttpResponse::Length("<p>secure</p>", "text/html; charset=utf-8"));
    server.Route("/chunked", TestHttpResponse::Chunked({"in ", "pieces"}));
    server.Route("/moved", TestHttpResponse::Redirect(302, "http://127.0.0.1:1/plain"));

    const struct {
        const char* host;
        const char* path;
        std::string body;
    } kCases[] = {
        {"127.0.0.1", "/page.html", "<p>secure</p>"},
        {"localhost", "/page.html", "<p>secure</p>"},
        {"localhost", "/chunked", "in pieces"},
        {"localhost", "/moved", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.host) + c.path);
        FetchResult f = Fetch(server.Url(c.host, c.path));
        EXPECT_EQ(f.rc, 0) << f.errors;
        EXPECT_EQ(f.body, c.body);
    }
    std::vector<TestHttpRequest> r = server.Requests();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].target, "/page.html");
    EXPECT_EQ(r[0].Header("Host"), server.HostAndPort());
    EXPECT_EQ(r[1].Header("Host"), "localhost:" + std::to_string(server.Port()));
    // The server is named in the hello only when it has a name.
    EXPECT_EQ(r[0].serverName, "");
    EXPECT_EQ(r[1].serverName, "localhost");
    // One connection per host name; the name's three requests share one.
    EXPECT_EQ(server.Connections(), 2);
    EXPECT_EQ(r[3].sequence, 3);
}

TEST(HttpsTest, UntrustedCertificatesAreRefusedWithTheirReason)
{
    TestCertificateAuthority& ca = TestCertificateAuthority::Shared();
    ASSERT_TRUE(ca.Ok());
    const struct {
        const char* name;
        TestCertificate certificate;
        const char* host;
        const char* reason;
    } kCases[] = {
        {"self-signed", ca.SelfSigned({"127.0.0.1", "localhost"}), "127.0.0.1",
            "Certificate not trusted: self-signed certificate"},
        {"for another name", ca.Issue({"elsewhere.test"}), "localhost", "Certificate is for another host"},
        {"for another address", ca.Issue({"127.0.0.2", "localhost"}), "127.0.0.1", "Certificate is for another host"},
        {"an address where a name is asked for", ca.Issue({"127.0.0.1"}), "localhost",
            "Certificate is for another host"},
        {"expired", ca.Issue({"127.0.0.1"}, -30, -1), "127.0.0.1", "Certificate has expired"},
        {"not yet valid", ca.Issue({"127.0.0.1"}, 2, 30), "127.0.0.1", "Certificate is not yet valid"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.certificate.Ok());
        TestHttpServer server;
        ASSERT_TRUE(server.UseTls(c.certificate));
        server.Route("/secret", TestHttpResponse::Length("must not arrive"));
        TakeGetterReason();
        FetchResult f = Fetch(server.Url(c.host, "/secret"));
        std::string reason = TakeGetterReason();
        EXPECT_EQ(f.rc, -1);
        EXPECT_FALSE(f.resource);
        EXPECT_EQ(reason, c.reason);
        EXPECT_NE(f.errors.find(std::string("Reason : ") + c.reason + "\n"), std::string::npos) << f.errors;
        EXPECT_EQ(server.RequestCount(), 0u);
        EXPECT_EQ(server.Connections(), 1) << "no second try, in the clear or otherwise";
    }
    EXPECT_EQ(ConnectionMgr::Default.Pending(), 0);
}

TEST(HttpsTest, ServerThatDoesNotSpeakTls)
{
    // A plain HTTP server behind an https URL answers the hello with an
    // error page: the handshake fails, and says so.
    int port = 0;
    int listener = ListenOnLoopback(1, &port);
    ASSERT_GE(listener, 0);
    std::thread plain([listener] {
        int fd = accept(listener, nullptr, nullptr);
        char hello[512];
        if (fd >= 0 && recv(fd, hello, sizeof hello, 0) > 0) {
            const char kAnswer[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
            send(fd, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
        }
        if (fd >= 0)
            close(fd);
    });
    FetchResult f = Fetch("https://127.0.0.1:" + std::to_string(port) + "/x");
    plain.join();
    close(listener);
    std::string reason = TakeGetterReason();
    EXPECT_EQ(f.rc, -1);
    EXPECT_EQ(reason.rfind("Secure connection failed: ", 0), 0u) << reason;

    // One that says nothing at all costs one time-out, the whole handshake.
    ScopedTimeout timeout(300);
    TestHttpServer silent;
    FetchResult s = Fetch("https://" + silent.HostAndPort() + "/x");
    EXPECT_EQ(s.rc, -1);
    EXPECT_GE(s.elapsedMs, 250);
    EXPECT_LT(s.elapsedMs, 3000);
    EXPECT_NE(s.errors.find("Reason : Server did not answer in time\n"), std::string::npos) << s.errors;
}

TEST(HttpsTest, ThroughTinyproxyInATunnel)
{
    TestCertificateAuthority& ca = TestCertificateAuthority::Shared();
    TinyProxy proxy;
    ASSERT_TRUE(proxy.Ok()) << proxy.Log();
    TestHttpServer origin;
    ASSERT_TRUE(origin.UseTls(ca.Issue({"localhost", "127.0.0.1"})));
    origin.Route("/a.html", TestHttpResponse::Length("<p>tunnelled</p>"));
    origin.Route("/b.html", TestHttpResponse::Chunked({"second ", "page"}));
    origin.Route("/form", TestHttpResponse::Length("posted"));
    TestHttpServer untrusted;
    ASSERT_TRUE(untrusted.UseTls(ca.SelfSigned({"127.0.0.1"})));

    ScopedProxy prefs("127.0.0.1", proxy.Port());
    FetchResult a = Fetch(origin.Url("/a.html"));
    EXPECT_EQ(a.rc, 0) << a.errors << proxy.Log();
    EXPECT_EQ(a.body, "<p>tunnelled</p>");
    FetchResult b = Fetch(origin.Url("/b.html"));
    EXPECT_EQ(b.body, "second page") << b.errors;
    FetchResult post = Fetch(origin.Url("/form"), kMethodPost, {"q=1"});
    EXPECT_EQ(post.body, "posted") << post.errors;

    // Inside the tunnel the server itself is spoken to, and the tunnel is
    // kept for its next requests.
    std::vector<TestHttpRequest> r = origin.Requests();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].target, "/a.html");
    EXPECT_EQ(r[0].Header("Host"), origin.HostAndPort());
    EXPECT_EQ(r[2].method, "POST");
    EXPECT_EQ(r[2].body, "q=1");
    EXPECT_EQ(origin.Connections(), 1);

    // The proxy changes nothing about the certificate check.
    FetchResult refused = Fetch(untrusted.Url("/x"));
    EXPECT_EQ(refused.rc, -1);
    EXPECT_NE(refused.errors.find("Reason : Certificate not trusted: self-signed certificate\n"), std::string::npos)
        << refused.errors;

    // A tunnel the proxy will not open is an error with its status.
    TestHttpServer gone;
    std::string nowhere = gone.Url("/x");
    gone.Stop();
    FetchResult closed = Fetch("https://" + nowhere.substr(7));
    EXPECT_EQ(closed.rc, -1);
    EXPECT_NE(closed.errors.find("Reason : The proxy could not open a tunnel to the server (status "),
        std::string::npos)
        << closed.errors;
    ConnectionMgr::Default.CloseIdle();
}
