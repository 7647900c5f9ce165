// Locations through the real binary: user info sent as Basic credentials
// and a server's request for them answered by --auth, an IPv6 literal on
// loopback, one page for one name whatever its spelling, refused locations
// ending the run with a reason, locations written with character
// references, and schemes the browser does not fetch.
#include "tests/EndToEnd/RenderFixture.h"
#include "tests/Support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the browser as a separate process on one location at a time and judges it from outside, by
// exit code, standard error and the requests a local test server recorded. A test routes its
// answers first, builds the location from the server's own address and port, and reads the request
// list after the run has finished. Where one server serves several runs, its record keeps growing,
// so counts are taken relative to the start of a run. Refused locations need no server, as the
// error line and the exit code tell enough.
class LocationsTest : public RenderTest {};

const char kPage[] = "<p>Behind the door</p>";

// "Basic dXNlcjpwYSBzcw==" and the like, decoded for the assertion's text.
std::string Basic(const std::string& userAndPassword)
{
    // Takes the pair in its plain form, so percent escapes must already be resolved by the caller:
    // "user:pa ss", not "user:pa%20ss".
    return "Basic " + QByteArray::fromStdString(userAndPassword).toBase64().toStdString();
}

}   // namespace

TEST_F(LocationsTest, UserInfoIsSentAsBasicCredentialsNeverInTheRequestLine)
{
    TestHttpServer server;
    server.Route("/door.html", TestHttpResponse::Length(kPage));
    std::string url = server.Url("/door.html");
    url.insert(url.find("//") + 2, "user:pa%20ss@");
    ProcessRun r = Velnor({"--render", QString::fromStdString(dir + "/door.png"), QString::fromStdString(url)});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(server.RequestCount(), 1u);
    TestHttpRequest request = server.Requests()[0];
    // Comparing the whole first line, up to the first CRLF, rules out user info anywhere in the
    // request target.
    EXPECT_EQ(request.head.substr(0, request.head.find("\r\n")), "GET /door.html HTTP/1.1");
    EXPECT_EQ(request.Header("Host"), server.HostAndPort());
    EXPECT_EQ(request.Header("Authorization"), Basic("user:pa ss"));
}

TEST_F(LocationsTest, AServerAskingForCredentialsIsAnsweredByAuth)
{
    TestHttpServer server;
    // Without the right credentials the server asks for them.
    server.SetHandler([](const TestHttpRequest& request) {
        // The password itself holds a colon. Only the first colon divides the pair, giving user
        // "alice" and password "wonder:land"; a split at the last one would name a different user.
        if (request.Header("Authorization") == Basic("alice:wonder:land"))
            return TestHttpResponse::Length(kPage);
        // The extra header is passed as raw text and so brings its own CRLF.
        return TestHttpResponse::Length("", "text/html", 401, "WWW-Authenticate: Basic realm=\"The Door\"\r\n");
    });
    const struct {
        const char* name;
        QStringList extra;
        int exitCode;
        size_t requests;
    } kCases[] = {
        // The answer goes with a second request; the page is shown.
        {"right answer", {"--auth", "alice:wonder:land"}, 0, 2},
        // A wrong answer is sent once; the refusal is what the run shows.
        {"wrong answer", {"--auth", "alice:rabbit"}, 1, 2},
        // Headless without --auth nobody answers.
        {"no answer", {}, 1, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The server outlives the cases, so its count is cumulative. This is also the index of the
        // coming run's first request: after the first case has made 2 requests, the second case
        // starts at index 2.
        size_t before = server.RequestCount();
        QStringList args = {"--render", QString::fromStdString(dir + "/door.png")};
        args += c.extra;
        args += QString::fromStdString(server.Url("/door.html"));
        ProcessRun r = Velnor(args);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        std::vector<TestHttpRequest> requests = server.Requests();
        // Has to be an ASSERT, since the indexing below relies on these requests being there.
        ASSERT_EQ(requests.size() - before, c.requests);
        // Even with --auth given, the first request goes out bare; credentials follow only once
        // the server has answered 401.
        EXPECT_FALSE(requests[before].HasHeader("Authorization"));
        if (c.requests > 1) {
            EXPECT_EQ(requests[before + 1].head.substr(0, requests[before + 1].head.find("\r\n")),
                "GET /door.html HTTP/1.1");
        }
        // The password is neither shown nor printed.
        EXPECT_EQ(r.out.find("wonder"), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find("wonder"), std::string::npos) << r.err;
    }
}

TEST_F(LocationsTest, AnIpv6LiteralOnLoopbackConnects)
{
    TestHttpServer server(60000, TestHttpServer::On::Ipv6);
    // A machine without IPv6 skips the test instead of failing it.
    if (!server.Ok())
        GTEST_SKIP() << "this machine has no IPv6 loopback (::1): nothing listens there to connect to";
    server.Route("/six.html", TestHttpResponse::Length(kPage));
    std::string url = server.Url("/six.html");
    // rfind with position 0 matches only at the start, so this is a prefix test. The brackets keep
    // the address's colons apart from the one before the port.
    ASSERT_EQ(url.rfind("http://[::1]:", 0), 0u) << url;
    ProcessRun r = Velnor({"--render", QString::fromStdString(dir + "/six.png"), QString::fromStdString(url)});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].Header("Host"), "[::1]:" + std::to_string(server.Port()));
}

TEST_F(LocationsTest, OneNameWhateverItsSpellingIsOneCacheEntry)
{
    TestHttpServer server;
    // The body is 64 letters, not a real PNG. Only the number of requests matters here, and the
    // run is still expected to end with 0.
    server.Route("/a.png", TestHttpResponse::Length(std::string(64, 'x'), "image/png"));
    std::string port = std::to_string(server.Port());
    // Case, the default form of a path, dot segments (%2e too) and the
    // scheme's case name one picture.
    std::string html = "<p>"
        "<img src=\"http://LocalHost:" + port + "/a.png\">"
        "<img src=\"HTTP://LOCALHOST:" + port + "/pics/../a.png\">"
        "<img src=\"http://localhost:" + port + "/./%2e/a.png\">"
        "<img src=\"http://localhost:" + port + "/a.png\">";
    std::string page = Page("pictures.html", html);
    ProcessRun r = Velnor({"--render", QString::fromStdString(dir + "/pictures.png"), QString::fromStdString(page)});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<TestHttpRequest> requests = server.Requests();
    // All four spellings come down to /a.png on localhost: "/pics/../a.png" loses pics to the
    // "..", and in "/./%2e/a.png" both segments count as ".". The page comes from a local file, so
    // it adds no request of its own.
    ASSERT_EQ(requests.size(), 1u) << r.err;
    EXPECT_EQ(requests[0].Header("Host"), "localhost:" + port);
}

TEST_F(LocationsTest, ARefusedLocationSaysWhyAndEndsTheRunWithOne)
{
    // The numbers sit where careless parsing would let them through: 65616 cut to 16 bits is 80, a
    // valid port, and the twenty-digit port does not fit in 64 bits. In the address, 257 is more
    // than one byte holds.
    const struct {
        std::string location;
        const char* reason;
    } kCases[] = {
        {"http://127.0.0.1:65616/", "port out of range"},
        {"http://127.0.0.1:-1/", "invalid port"},
        {"http://127.0.0.1:99999999999999999999/", "port out of range"},
        {"http://" + std::string(300, 'h') + "/", "host name too long"},
        {"http://exa mple.test/", "forbidden character in host name"},
        {"http://192.168.0.257/", "invalid IPv4 address"},
        {"data:text/html;base64,<p>", "data: URL whose base64 cannot be decoded"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.location);
        ProcessRun r = Velnor({"--render", QString::fromStdString(dir + "/refused.png"), "--timeout", "10",
            QString::fromStdString(c.location)});
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        // The newline is part of the search, so the reason must end its line with nothing added
        // after it.
        EXPECT_NE(r.err.find(std::string("Invalid URL: ") + c.reason + "\n"), std::string::npos) << r.err;
    }
}

TEST_F(LocationsTest, LocationsInAttributesAreReadWithTheirReferencesReplaced)
{
    TestHttpServer server;
    // "&copy=3" stays as written: in an attribute, a reference without its semicolon is left alone
    // when "=" follows. "&#50;" is the digit 2.
    server.Route("/refs.html", TestHttpResponse::Length("<p><img src=\"pic.png?a=1&amp;b=2&copy=3\" width=4 height=4>"
                                                       " <a href='next.html?x=1&amp;y=&#50;'>next page</a></p>"));
    server.Route("/next.html", TestHttpResponse::Length("<p>next</p>"));
    // The link's place in the built-in layout.
    ProcessRun r = Velnor({"--render", QString::fromStdString(dir + "/refs.png"), "--click", "40,6", "--pref",
        "_useStyleSheets=false", QString::fromStdString(server.Url("/refs.html"))});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> asked;
    for (const TestHttpRequest& q : server.Requests())
        asked.push_back(q.target);
    // Both targets are searched for, not compared by position, so the order in which picture and
    // link are asked for does not matter. The second one appears only if the click hit the link.
    EXPECT_NE(std::find(asked.begin(), asked.end(), "/pic.png?a=1&b=2&copy=3"), asked.end());
    EXPECT_NE(std::find(asked.begin(), asked.end(), "/next.html?x=1&y=2"), asked.end());
}

TEST_F(LocationsTest, SchemesTheBrowserDoesNotFetchAreHandedOverAndLoadNothing)
{
    // One link per line; each click says what it hands over.
    const char* const kLinks[] = {"mailto:someone@example.org", "tel:+1-555-0100", "news:comp.lang.c",
        "irc://irc.example.org/channel", "foo:/"};
    std::string html;
    for (const char* link : kLinks)
        html += std::string("<p><a href=\"") + link + "\">" + link + "</a></p>";
    TestHttpServer server;
    server.Route("/links.html", TestHttpResponse::Length(html));
    QStringList args = {"--render", QString::fromStdString(dir + "/links.png"), "--size", "400x200", "--pref",
        "_useStyleSheets=false"};
    // One click per link, 19 pixels apart, at y = 6, 25, 44, 63 and 82, all inside the 200-pixel
    // view. The bound has to match the length of kLinks: a link without its click leaves no line
    // to find below.
    for (int i = 0; i < 5; i++)
        args << "--click" << QString("10,%1").arg(6 + 19 * i);
    args << QString::fromStdString(server.Url("/links.html"));
    ProcessRun r = Velnor(args);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const char* link : kLinks) {
        SCOPED_TRACE(link);
        // The range ends one past the first colon, so the scheme keeps it, as in "mailto:". Each
        // entry of kLinks must therefore contain a colon, or strchr returns null.
        std::string scheme(link, std::strchr(link, ':') + 1);
        std::string line = std::string("HTMLFrame: Opening ") + link + " with the desktop (this browser does not fetch "
            + scheme + " locations)\n";
        EXPECT_NE(r.err.find(line), std::string::npos) << r.err.substr(0, 3000);
    }
    // Only the page was asked for, and nothing else was shown.
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/links.html");
    EXPECT_EQ(r.err.find("Could not load"), std::string::npos);
}
