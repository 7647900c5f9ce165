// Which addresses a connection goes to: every address of the server in the
// order the lookup gave them, IPv6 as well as IPv4.
#include "Engine/Base/StrRef.h"
#include "Engine/Http/HttpServerConnection.h"
#include "Engine/Loading/Resource.h"
#include "tests/Engine/Http/HttpTestUtil.h"
#include "tests/Support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>

namespace {

sockaddr_storage Address(int family, const char* text, int port)
{
    sockaddr_storage s {};
    if (family == AF_INET6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&s);
        a->sin6_family = AF_INET6;
        inet_pton(AF_INET6, text, &a->sin6_addr);
        a->sin6_port = htons(uint16_t(port));
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&s);
        a->sin_family = AF_INET;
        inet_pton(AF_INET, text, &a->sin_addr);
        a->sin_port = htons(uint16_t(port));
    }
    return s;
}

int RefusedPort()
{
    std::string refused = TestHttpServer::RefusedUrl("/");
    return std::stoi(refused.substr(refused.rfind(':') + 1));
}

}   // namespace

TEST(HttpAddressesTest, AnAddressThatRefusesLeavesTheNext)
{
    TestHttpServer server;
    server.Route("/x", TestHttpResponse::Length("<p>x"));
    std::unique_ptr<Url> url = MakeUrl(server.Url("/x"));
    // ::1 at a port nobody listens on (or no IPv6 at all), then 127.0.0.1
    // where nobody listens, then the server.
    HttpServerConnection c({Address(AF_INET6, "::1", RefusedPort()), Address(AF_INET, "127.0.0.1", RefusedPort()),
                               Address(AF_INET, "127.0.0.1", server.Port())},
        false);
    testing::internal::CaptureStderr();
    c.OpenConnection(url.get());
    c.PrepareHeader(url.get(), false);
    c.SendHeader(url.get());
    int status = 0;
    EXPECT_EQ(c.ReadHeader(&status), 0);
    std::unique_ptr<Resource> r(c.GetData());
    testing::internal::GetCapturedStderr();
    StrRef why;
    EXPECT_TRUE(c.Status(&why)) << (why.String() ? why.String() : "");
    EXPECT_EQ(status, 200);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(BodyOf(r.get()), "<p>x");
    EXPECT_EQ(server.RequestCount(), 1u);

    // None that answers: the error says so.
    HttpServerConnection none({Address(AF_INET, "127.0.0.1", RefusedPort())}, false);
    testing::internal::CaptureStderr();
    none.OpenConnection(url.get());
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(none.Status(&why));
    EXPECT_STREQ(why.String(), "Could not connect to server");
    why.Free();
}

TEST(HttpAddressesTest, AnIpv6LiteralIsFetched)
{
    TestHttpServer server(60000, TestHttpServer::On::Ipv6);
    if (!server.Ok())
        GTEST_SKIP() << "this machine has no IPv6 loopback (::1): nothing listens there to connect to";
    server.Route("/six", TestHttpResponse::Length("<p>six"));
    FetchResult f = Fetch(server.Url("/six"));
    EXPECT_EQ(f.rc, 0) << f.errors;
    EXPECT_EQ(f.body, "<p>six");
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].Header("Host"), server.HostAndPort());
}
