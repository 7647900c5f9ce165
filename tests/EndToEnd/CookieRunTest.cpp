// Cookies through the real binary: set by a page and sent by its pictures
// and by the page after it, refused as a browser must, the preference, and
// a login kept across two runs with one settings folder while what has
// expired is not. Pages on named hosts come through a loopback server
// acting as the HTTP proxy, so no name is ever looked up.
#include "tests/EndToEnd/RenderFixture.h"
#include "tests/Support/TestHttpServer.h"
#include "tests/Support/TestPictures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace {

// Runs the browser binary against a loopback server held by the test and judges its cookies from
// two sides: the Cookie line of each request the server logged, and what the binary wrote to
// standard error or to its cookie file. The server has to be up with its answers set before a run,
// because its port goes into the command line. Its log is read once the run has ended. Runs that
// use the same config folder share their stored cookies, so a case that must start clean needs a
// folder of its own.
class CookieRunTest : public RenderTest {
protected:
    // Each request's target (the full URL through the proxy) and the
    // Cookie line it carried.
    std::map<std::string, std::string> CookiesSent(const TestHttpServer& server)
    {
        // Keyed by target, so a target asked for twice keeps only its last Cookie line and the
        // order of requests is lost. Comparing the whole map also catches a request nobody
        // expected.
        std::map<std::string, std::string> sent;
        for (const TestHttpRequest& q : server.Requests())
            sent[q.target] = q.HasHeader("Cookie") ? q.Header("Cookie") : "(none)";
        return sent;
    }
    QStringList Render(const std::string& url, const QStringList& extra = {})
    {
        // Options come first, then extra, and the URL last. Every run of a test writes the same
        // out.png.
        QStringList args = {"--render", QString::fromStdString(dir + "/out.png"), "--size", "300x200"};
        return args + extra + QStringList{QString::fromStdString(url)};
    }
    // Sends page loads through the server as HTTP proxy. Requests then carry the full URL as
    // target, which is why a handler compares q.target with whole URLs.
    static QStringList Proxy(const TestHttpServer& proxy)
    {
        return {"--pref", "_httpProxyName=127.0.0.1", "--pref", "_httpProxyPort=" + QString::number(proxy.Port())};
    }
    std::string picture = EncodePicture(SolidPicture(10, 10, 0xFF0000FF), "PNG");
};

}   // namespace

TEST_F(CookieRunTest, SetByAPageSentByItsPicturesAndTheNextPage)
{
    TestHttpServer server;
    ASSERT_TRUE(server.Ok());
    // The page lies in /site/, so dir=2, set without a Path, reaches /site/pic.png but not
    // /other/pic.png, while id=1 with Path=/ reaches both. The linked picture is 100 pixels square
    // and comes first, so the click at 50,50 lands on it and opens next.html.
    server.Route("/site/page.html",
        TestHttpResponse::Length("<a href=\"next.html\"><img src=\"pic.png\" width=100 height=100></a>"
                                 "<img src=\"/other/pic.png\" width=10 height=10>",
            "text/html", 200, "Set-Cookie: id=1; Path=/\r\nSet-Cookie: dir=2\r\n"));
    server.Route("/site/pic.png", TestHttpResponse::Length(picture, "image/png"));
    server.Route("/other/pic.png", TestHttpResponse::Length(picture, "image/png"));
    server.Route("/site/next.html", TestHttpResponse::Length("<p>next</p>"));
    ProcessRun r = Velnor(Render(server.Url("/site/page.html"), {"--click", "50,50"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Without a Path the cookie stays in the page's folder; the longer
    // path goes first.
    EXPECT_EQ(CookiesSent(server), (std::map<std::string, std::string>{{"/site/page.html", "(none)"},
                                       {"/site/pic.png", "dir=2; id=1"}, {"/other/pic.png", "id=1"},
                                       {"/site/next.html", "dir=2; id=1"}}));
}

// The picture is on www, a sibling of the page's host shop, so ok=1 can reach it only through
// Domain=example.co.uk.
TEST_F(CookieRunTest, RefusedCookiesAndThePreference)
{
    TestHttpServer proxy;
    ASSERT_TRUE(proxy.Ok());
    const std::string page = "http://shop.example.co.uk/page.html";
    const std::string pic = "http://www.example.co.uk/pic.png";
    proxy.SetHandler([&](const TestHttpRequest& q) {
        if (q.target == pic)
            return TestHttpResponse::Length(picture, "image/png");
        // Only the picture's Cookie line is compared, and sec or other would be missing there even
        // if stored: the picture is fetched over http and from another domain than example.com.
        // The refusal lines on standard error are what prove those two were turned away.
        return TestHttpResponse::Length("<img src=\"" + pic + "\" width=10 height=10>", "text/html", 200,
            "Set-Cookie: ok=1; Domain=example.co.uk\r\n"
            "Set-Cookie: suffix=1; Domain=co.uk\r\n"
            "Set-Cookie: other=1; Domain=example.com\r\n"
            "Set-Cookie: sec=1; Secure\r\n"
            "Set-Cookie: big=" + std::string(5000, 'x') + "\r\n");
    });
    const struct {
        const char* action;
        const char* sent;
        std::vector<std::string> refusals;
    } kCases[] = {
        {"16", "ok=1",
            {"Cookie suffix from shop.example.co.uk refused: its domain is a public suffix",
                "Cookie other from shop.example.co.uk refused: its domain does not match the host",
                "Cookie sec from shop.example.co.uk refused: Secure from a page that is not https",
                "Cookie big from shop.example.co.uk refused: larger than 4096 bytes"}},
        {"17", "(none)", {"Cookie ok from shop.example.co.uk refused: the preference refuses new cookies"}},
        // Headless, nobody can be asked.
        {"18", "(none)",
            {"Cookie ok from shop.example.co.uk refused: the preference says Ask and there is no window to ask in"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.action);
        // A settings folder of its own: nothing cached, nothing kept.
        config = dir + "/config-" + c.action;
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(config)));
        // The proxy and its log are shared by all cases, so each case counts from where the last
        // one ended.
        size_t before = proxy.RequestCount();
        ProcessRun r = Velnor(Render(page, Proxy(proxy) + QStringList{"--pref", QString("_cookieAction=") + c.action}));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Exactly two new requests, the page and then the picture it names, make back() the
        // picture's.
        ASSERT_EQ(proxy.RequestCount(), before + 2) << r.err;
        TestHttpRequest last = proxy.Requests().back();
        EXPECT_EQ(last.target, pic);
        EXPECT_EQ(last.HasHeader("Cookie") ? last.Header("Cookie") : "(none)", c.sent);
        // The added newline makes the message end its line, so extra text after it fails the test.
        for (const std::string& line : c.refusals)
            EXPECT_NE(r.err.find(line + "\n"), std::string::npos) << line << "\n" << r.err;
        EXPECT_EQ(r.err.find("xxxxxxxx"), std::string::npos) << "a value is never shown";
    }
}

TEST_F(CookieRunTest, ALoginOutlivesTheRunWhatExpiredDoesNot)
{
    TestHttpServer server;
    ASSERT_TRUE(server.Ok());
    server.Route("/login", TestHttpResponse::Length("<p>in</p>", "text/html", 200,
        "Set-Cookie: login=abc; Max-Age=3600; Path=/\r\n"
        "Set-Cookie: session=1; Path=/\r\n"
        "Set-Cookie: brief=1; Max-Age=1; Path=/\r\n"));
    server.Route("/account", TestHttpResponse::Length("<p>account</p>"));
    // A cookie whose time passed long ago, left from an earlier run.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(config + "/Velnor")));
    // Written before the first run, and for the server's own host: if the browser took it as live,
    // /login would be asked with stale=1 and the map at the end would not match.
    WriteTestFile(config + "/Velnor/Cookies.data", "127.0.0.1 / 1000 stale=1\n");

    ProcessRun first = Velnor(Render(server.Url("/login")));
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // login has a lifetime and is written; session has none and must stay out of the file. brief
    // is not looked for here, since its one second may or may not be over when the file is
    // written.
    std::string kept = ReadTestFile(config + "/Velnor/Cookies.data");
    EXPECT_NE(kept.find(" login=abc hostonly\n"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("session"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("stale"), std::string::npos) << kept;

    // brief's second passes before the next run starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    ProcessRun second = Velnor(Render(server.Url("/account")));
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // /account gets login alone: session ended with the first run and brief ran out during the
    // pause.
    EXPECT_EQ(CookiesSent(server), (std::map<std::string, std::string>{{"/login", "(none)"}, {"/account", "login=abc"}}));
}

TEST_F(CookieRunTest, TheCookieFileIsReportedOnlyWhenItIsBadAndThenOnce)
{
    std::string junk;
    for (int i = 0; i < 20000; i++)
        junk += "junk line\n";
    const struct {
        const char* name;
        std::function<void(const std::string& file)> prepare;
        bool help;
        const char* said;   // the one line about the file, or null for none
    } kCases[] = {
        {"--help", [](const std::string&) {}, true, nullptr},
        {"no file", [](const std::string&) {}, false, nullptr},
        {"a FIFO", [](const std::string& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, false,
            "Could not read cookie file Cookies.data: Invalid argument"},
        {"20 000 junk lines", [&](const std::string& file) { WriteTestFile(file, junk); }, false,
            "Cookies.data: 20000 lines skipped, the first (line 1): fewer than four words"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string file = dir + "/Cookies.data";
        // The cases share one path, and mkfifo fails if something is already there. Nothing to
        // remove is fine, so the result is ignored.
        unlink(file.c_str());
        c.prepare(file);
        ProcessRun r = Velnor(c.help ? QStringList{"--help"} : Render(Page("page.html", "<p>page</p>")));
        // Opening a FIFO for reading normally blocks until a writer comes, so ending at all is
        // part of the check.
        ASSERT_TRUE(r.finished);
        size_t lines = 0;
        // Counts each mention of the name, which equals the number of lines because the expected
        // messages name the file once. One message per junk line would give 20000 here instead of
        // 1.
        for (size_t at = r.err.find("Cookies.data"); at != std::string::npos; at = r.err.find("Cookies.data", at + 1))
            lines++;
        EXPECT_EQ(lines, c.said ? 1u : 0u) << r.err.substr(0, 2000);
        if (c.said) {
            EXPECT_NE(r.err.find(std::string(c.said) + "\n"), std::string::npos) << r.err.substr(0, 2000);
        }
    }
}
