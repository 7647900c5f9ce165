// What the client puts on the wire: the request head built for each kind of
// request, the percent-encoding of targets and form fields, and the bytes a
// real server receives.
#include "Engine/Http/HttpServerConnection.h"
#include "tests/Engine/Http/HttpTestUtil.h"
#include "tests/Support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>

namespace {

// Address and port go in network byte order, hence htonl and htons. The braces zero the fields
// that are not set here.
sockaddr_in Loopback(int port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    return a;
}

// Builds a head without sending it. The address given to the connection, port 1 on the loopback,
// does not show in the result: the Host line and the target come from the URL, which is why the
// rows can use a made-up host such as srv.
std::string HeadFor(const std::string& location, ProtocolMethod method, const std::vector<std::string>& params,
    bool proxy)
{
    std::unique_ptr<Url> url = MakeUrl(location, method, params);
    HttpServerConnection c(Loopback(1), proxy);
    c.PrepareHeader(url.get(), true);
    return c.RequestHead();
}

const char kTail[] = "Connection: Keep-Alive\r\nUser-Agent: Velnor\r\nAccept-Encoding: gzip, deflate\r\n";

}   // namespace

TEST(HttpRequestTest, HeadOfEachKindOfRequest)
{
    const struct {
        const char* name;
        const char* url;
        ProtocolMethod method;
        std::vector<std::string> params;
        bool proxy;
        std::string want;
    } kCases[] = {
        {"plain GET", "http://srv/a/b.html", kMethodGet, {}, false,
            std::string("GET /a/b.html HTTP/1.1\r\nHost: srv\r\n") + kTail},
        {"non-default port", "http://srv:8080/a/b.html", kMethodGet, {}, false,
            std::string("GET /a/b.html HTTP/1.1\r\nHost: srv:8080\r\n") + kTail},
        {"explicit default port", "http://srv:80/a/b.html", kMethodGet, {}, false,
            std::string("GET /a/b.html HTTP/1.1\r\nHost: srv\r\n") + kTail},
        {"proxy target", "http://srv/a/b.html", kMethodGet, {}, true,
            std::string("GET http://srv/a/b.html HTTP/1.1\r\nHost: srv\r\n") + kTail},
        {"proxy target with port", "http://srv:8080/a/b.html", kMethodGet, {}, true,
            std::string("GET http://srv:8080/a/b.html HTTP/1.1\r\nHost: srv:8080\r\n") + kTail},
        {"form GET with two parameters", "http://srv/a/b.html", kMethodFormGet, {"q=a b", "n=1"}, false,
            std::string("GET /a/b.html?q=a%20b&n=1 HTTP/1.1\r\nHost: srv\r\n") + kTail},
        // The form's data replaces the action's query.
        {"form GET on a path with a query", "http://srv/s?x=1", kMethodFormGet, {"q=1"}, false,
            std::string("GET /s?q=1 HTTP/1.1\r\nHost: srv\r\n") + kTail},
        // A form that put its data in the location sends no parameters.
        {"form GET with its query in the location", "http://srv/s?x=1", kMethodFormGet, {}, false,
            std::string("GET /s?x=1 HTTP/1.1\r\nHost: srv\r\n") + kTail},
        {"form GET through a proxy", "http://srv/s?x=1#f", kMethodFormGet, {"q=1"}, true,
            std::string("GET http://srv/s?q=1 HTTP/1.1\r\nHost: srv\r\n") + kTail},
        {"plain GET ignores parameters", "http://srv/a", kMethodGet, {"q=1"}, false,
            std::string("GET /a HTTP/1.1\r\nHost: srv\r\n") + kTail},
        {"POST with two fields", "http://srv/a/b.html", kMethodPost, {"q=a b", "n=1"}, false,
            std::string("POST /a/b.html HTTP/1.1\r\nHost: srv\r\n") + kTail
                + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 11\r\n"},
        {"POST without fields", "http://srv/a", kMethodPost, {}, false,
            std::string("POST /a HTTP/1.1\r\nHost: srv\r\n") + kTail
                + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 0\r\n"},
        {"unknown method sends GET", "http://srv/a", 0, {"q=1"}, false,
            std::string("GET /a HTTP/1.1\r\nHost: srv\r\n") + kTail},
        {"spaces and non-ASCII in the target", "http://srv/a b/c\xc3\xa9", kMethodGet, {}, false,
            std::string("GET /a%20b/c%C3%A9 HTTP/1.1\r\nHost: srv\r\n") + kTail},
        // The ASCII host and the serialised path: one name for one page.
        {"host in capitals, dot segments", "HTTP://SrV.ExAmPlE:80/a/./b/../c", kMethodGet, {}, false,
            std::string("GET /a/c HTTP/1.1\r\nHost: srv.example\r\n") + kTail},
        {"international host", "http://fa\xc3\x9f.example/", kMethodGet, {}, false,
            std::string("GET / HTTP/1.1\r\nHost: xn--fa-hia.example\r\n") + kTail},
        {"IPv6 literal", "http://[::1]:8080/x", kMethodGet, {}, false,
            std::string("GET /x HTTP/1.1\r\nHost: [::1]:8080\r\n") + kTail},
        // User info goes as Basic credentials, never in the request line.
        {"user info", "http://us%65r:p%40ss@srv/a", kMethodGet, {}, false,
            std::string("GET /a HTTP/1.1\r\nHost: srv\r\n") + kTail + "Authorization: Basic dXNlcjpwQHNz\r\n"},
        {"user info through a proxy", "http://u:p@srv/a#f", kMethodGet, {}, true,
            std::string("GET http://srv/a HTTP/1.1\r\nHost: srv\r\n") + kTail + "Authorization: Basic dTpw\r\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        std::string head = HeadFor(c.url, c.method, c.params, c.proxy);
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(head, c.want);
        if (c.method == 0) {
            EXPECT_NE(errors.find("ERROR : HttpServerConnection unknown method : 0\n"), std::string::npos);
        }
    }
}

TEST(HttpRequestTest, FormFieldsArriveWhole)
{
    // Name and value are encoded apart around the first '=', so '&', '=',
    // '+', '#', '%' and line ends inside a value stay data.
    const struct {
        // Here eq=a=b splits into the name eq and the value a=b, whose own '=' becomes %3D. A
        // field without any '=' stays a bare name and gets none added. The characters '-', '.',
        // '_' and '*' pass unchanged but '~' is encoded.
        const char* param;
        const char* want;
    } kCases[] = {
        {"q=a b", "q=a%20b"},
        {"q=fish&chips", "q=fish%26chips"},
        {"eq=a=b", "eq=a%3Db"},
        {"plus=1+1", "plus=1%2B1"},
        {"frag=#top", "frag=%23top"},
        {"pct=100%", "pct=100%25"},
        {"crlf=a\r\nX-Evil: 1", "crlf=a%0D%0AX-Evil%3A%201"},
        {"utf8=\xc3\xa9t\xc3\xa9", "utf8=%C3%A9t%C3%A9"},
        {"my field=x", "my%20field=x"},
        {"noequals", "noequals"},
        {"empty=", "empty="},
        {"safe=A-z_0.9*", "safe=A-z_0.9*"},
        {"slash=/?~", "slash=%2F%3F%7E"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.param);
        EXPECT_EQ(HttpServerConnection::EncodeParam(c.param), c.want);
    }

    char small[8];
    // The result a%20b takes five characters and its terminator, which fits in eight; the return
    // value is the length without the terminator.
    EXPECT_EQ(HttpServerConnection::EncodeUrl(small, sizeof small, "a b"), 5);
    EXPECT_STREQ(small, "a%20b");
    // a%20b%20c needs ten bytes with its terminator. The answer is -1 and an empty string, not a
    // cut one; the buffer still held a%20b from the call before, so the empty string proves it was
    // reset.
    EXPECT_EQ(HttpServerConnection::EncodeUrl(small, sizeof small, "a b c"), -1);
    EXPECT_STREQ(small, "");

    // Methods are numbered from 1, hence the m - 1. Both 1 and 2 go out as GET, since a form sent
    // by GET differs only in its target.
    const char* kMethods[] = {"GET", "GET", "POST"};
    for (int m = 1; m <= 3; m++)
        EXPECT_STREQ(HttpServerConnection::MethodStr(m), kMethods[m - 1]);
}

TEST(HttpRequestTest, NoLineEndFromOutsideReachesTheHead)
{
    const struct {
        const char* target;
        const char* want;
    } kTargets[] = {
        {"/a b", "/a%20b"},
        {"/a\r\nX: y", "/a%0D%0AX:%20y"},
        {"/t\tab\x7f", "/t%09ab%7F"},
        {"/keep%20?a=1&b=2", "/keep%20?a=1&b=2"},
    };
    for (const auto& c : kTargets) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(HttpServerConnection::EncodeTarget(c.target), c.want);
    }

    std::string head = HeadFor("http://srv/a", kMethodFormGet, {"q=\r\nSet: x", "r\n=\r"}, false);
    // Exactly the five line ends of the five lines.
    size_t crlf = 0;
    for (size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2))
        crlf++;
    EXPECT_EQ(crlf, 5u);
    EXPECT_EQ(head.find('\n'), head.find("\r\n") + 1);
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "GET /a?q=%0D%0ASet%3A%20x&r%0A=%0D HTTP/1.1");
}

TEST(HttpRequestTest, ServerReceivesExactBytes)
{
    TestHttpServer server;
    ASSERT_TRUE(server.Ok());
    // Answers are queued and handed out in order, so these three must match the order of the
    // fetches below.
    server.Enqueue(TestHttpResponse::Length("ok"));
    server.Enqueue(TestHttpResponse::Length("posted"));
    server.Enqueue(TestHttpResponse::Length("form"));

    FetchResult get = Fetch(server.Url("/a/b.html"));
    EXPECT_EQ(get.rc, 0) << get.errors;
    FetchResult post = Fetch(server.Url("/post"), kMethodPost, {"q=a b", "t=x&y=z", "c=\xc3\xa9"});
    EXPECT_EQ(post.body, "posted");
    FetchResult form = Fetch(server.Url("/a/b.html"), kMethodFormGet, {"q=a b", "n=1"});
    EXPECT_EQ(form.body, "form");

    // The server must have recorded all three requests before r[0] to r[2] are read.
    ASSERT_TRUE(server.WaitForRequests(3, 5000));
    std::vector<TestHttpRequest> r = server.Requests();
    const std::string host = "Host: " + server.HostAndPort() + "\r\n";
    EXPECT_EQ(r[0].Raw(), "GET /a/b.html HTTP/1.1\r\n" + host + kTail + "\r\n");
    // The length announced must be that of the encoded text: the two bytes of the last value grow
    // to six, and the whole body is 28 bytes.
    const std::string body = "q=a%20b&t=x%26y%3Dz&c=%C3%A9";
    EXPECT_EQ(r[1].Raw(), "POST /post HTTP/1.1\r\n" + host + kTail
            + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
            + std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(r[2].Raw(), "GET /a/b.html?q=a%20b&n=1 HTTP/1.1\r\n" + host + kTail + "\r\n");
    // The answers were kept alive: all three went over one connection.
    EXPECT_EQ(server.Connections(), 1);
}

TEST(HttpRequestTest, LongHeadIsSentWhole)
{
    TestHttpServer server;
    ASSERT_TRUE(server.Ok());
    server.Enqueue(TestHttpResponse::Length("long"));
    std::vector<std::string> params;
    // Ten fields of 67 characters, thirty of 68 and 39 separators make a query of 2749 characters,
    // enough to pass the 2048 checked below.
    for (int i = 0; i < 40; i++)
        params.push_back("field" + std::to_string(i) + "=" + std::string(60, 'v'));
    FetchResult f = Fetch(server.Url("/long"), kMethodFormGet, params);
    EXPECT_EQ(f.rc, 0) << f.errors;
    EXPECT_EQ(f.body, "long");
    ASSERT_EQ(server.RequestCount(), 1u);
    TestHttpRequest r = server.Requests()[0];
    EXPECT_GT(r.head.size(), 2048u);
    // Checking both the start and the end of the target shows that the long query was neither cut
    // nor begun late.
    EXPECT_EQ(r.target.substr(0, 15), "/long?field0=vv");
    EXPECT_EQ(r.target.substr(r.target.size() - 10), std::string(10, 'v'));
    EXPECT_EQ(r.Header("User-Agent"), "Velnor");
}

TEST(HttpRequestTest, ProxyGetsTheFullUrl)
{
    // A scripted server standing in for the proxy sees what a proxy would.
    TestHttpServer proxy;
    ASSERT_TRUE(proxy.Ok());
    proxy.Enqueue(TestHttpResponse::Length("via proxy"));
    ScopedProxy prefs("127.0.0.1", proxy.Port());
    // Names under .invalid do not resolve, so the fetch can succeed only if the client leaves the
    // lookup of the origin to the proxy.
    FetchResult f = Fetch("http://origin.invalid:8081/a/b.html");
    EXPECT_EQ(f.rc, 0) << f.errors;
    EXPECT_EQ(f.body, "via proxy");
    ASSERT_EQ(proxy.RequestCount(), 1u);
    EXPECT_EQ(proxy.Requests()[0].Raw(),
        std::string("GET http://origin.invalid:8081/a/b.html HTTP/1.1\r\nHost: origin.invalid:8081\r\n") + kTail
            + "\r\n");
}

TEST(HttpRequestTest, EmptyProxyNameMeansDirect)
{
    // A cleared proxy field leaves an empty name, not a proxy to look up.
    TestHttpServer server;
    ASSERT_TRUE(server.Ok());
    server.Enqueue(TestHttpResponse::Length("direct"));
    // The port is still set, so the empty name alone has to turn the proxy off.
    ScopedProxy prefs("", 1);
    FetchResult f = Fetch(server.Url("/d"));
    EXPECT_EQ(f.rc, 0) << f.errors;
    EXPECT_EQ(f.body, "direct");
    ASSERT_EQ(server.RequestCount(), 1u);
    // A bare path is the form used with an origin; a request meant for a proxy would carry the
    // full URL.
    EXPECT_EQ(server.Requests()[0].target, "/d");
}

TEST(HttpRequestTest, SynchronousUrlFetchesThroughTheGetter)
{
    // The protocol table's "http:" row leads a synchronous Url to this
    // client, and the cache hands the resource back to the Url.
    TestHttpServer server;
    ASSERT_TRUE(server.Ok());
    server.Route("/sync.html", TestHttpResponse::Length("<p>sync</p>"));
    Url url(server.Url("/sync.html").c_str(), nullptr, false, false);
    // The body is there as soon as the constructor returns, with no waiting in between, because
    // the Url was asked for synchronously.
    Resource* r = url.GetResource();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(BodyOf(r), "<p>sync</p>");
    EXPECT_STREQ(r->mimeType, "text/html");
    // One request shows that asking for the resource did not fetch the page a second time.
    EXPECT_EQ(server.RequestCount(), 1u);
}
