// The proxy path end to end: a real HTTP proxy between the client and a
// scripted origin server, chosen by the proxy preferences.
#include "tests/Engine/Http/HttpTestUtil.h"
#include "tests/Support/TestHttpServer.h"
#include "tests/Support/TinyProxy.h"

#include <gtest/gtest.h>

// Answers are tied to paths, so each row gets its own whatever the proxy does with connections.
// The client's results are checked row by row, and what the origin recorded is checked afterwards
// in the same order.
TEST(HttpProxyTest, FetchesThroughTinyproxy)
{
    TinyProxy proxy;
    ASSERT_TRUE(proxy.Ok()) << proxy.Log();
    TestHttpServer origin;
    ASSERT_TRUE(origin.Ok());
    origin.Route("/p.html", TestHttpResponse::Length("<p>proxied</p>", "text/html; charset=utf-8"));
    origin.Route("/c.html", TestHttpResponse::Chunked({"one ", "two"}));
    origin.Route("/form", TestHttpResponse::Length("posted"));
    origin.Route("/moved", TestHttpResponse::Redirect(302, "/p.html"));

    // Set once the proxy's port is known, and kept in scope for all the fetches below.
    ScopedProxy prefs("127.0.0.1", proxy.Port());
    const struct {
        const char* path;
        ProtocolMethod method;
        std::vector<std::string> params;
        std::string body;
    } kCases[] = {
        {"/p.html", kMethodGet, {}, "<p>proxied</p>"},
        {"/c.html", kMethodGet, {}, "one two"},
        {"/form", kMethodPost, {"q=a b&c"}, "posted"},
        {"/moved", kMethodGet, {}, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        FetchResult f = Fetch(origin.Url(c.path), c.method, c.params);
        EXPECT_EQ(f.rc, 0) << f.errors << proxy.Log();
        EXPECT_EQ(f.body, c.body);
        ASSERT_TRUE(f.resource);
        if (std::string(c.path) == "/p.html") {
            EXPECT_STREQ(f.resource->mimeType, "text/html");
        }
        // The redirect is handed back, not followed: the fetch succeeds with an empty body and the
        // target in location.
        if (std::string(c.path) == "/moved") {
            EXPECT_STREQ(f.resource->location, "/p.html");
        }
    }
    // One request per row; a followed redirect would make five. The check also guards the indexing
    // below.
    ASSERT_EQ(origin.RequestCount(), 4u);
    std::vector<TestHttpRequest> seen = origin.Requests();
    // The proxy turned the full URL back into a path for the origin.
    EXPECT_EQ(seen[0].target, "/p.html");
    EXPECT_EQ(seen[0].Header("Host"), origin.HostAndPort());
    EXPECT_EQ(seen[0].Header("User-Agent"), "Velnor");
    EXPECT_EQ(seen[2].method, "POST");
    // Name and value are split at the '=', then the space becomes %20 and the '&' inside the value
    // %26.
    EXPECT_EQ(seen[2].body, "q=a%20b%26c");
    EXPECT_EQ(seen[2].Header("Content-Type"), "application/x-www-form-urlencoded");
}
