// The real binary, headless: pages rendered to PNG and checked by pixels,
// exit statuses, clicks, and a local server that never answers.
#include "Prefs/Model/Pref.h"
#include "tests/EndToEnd/RenderFixture.h"
#include "tests/Support/TestHttpServer.h"
#include "tests/Support/TestPages.h"
#include "tests/Support/TestPaths.h"
#include "tests/Support/TestPictures.h"
#include "tests/Support/TestTls.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QDir>

#include <fstream>
#include <sys/stat.h>
#include <functional>
#include <string>
#include <vector>

namespace {

// The page holds one thing for each pixel check of the test: black words for Dark, a link for
// LinkBlue, and a rule for the long rows DarkRows looks for. The link target is not followed here,
// so second.html need not exist.
const char* const kPage =
    "<html><body><p>Plain words drawn in black on the page.</p>"
    "<p><a href=\"second.html\">a link in the link colour</a></p>"
    "<hr><p>After the rule.</p></body></html>";

}   // namespace

TEST_F(RenderTest, TextLinkAndRuleReachThePicture)
{
    std::string url = Page("page.html", kPage);
    std::string png = dir + "/out.png";
    // The rule of the built-in look.
    ProcessRun r = Velnor({"--render", QString::fromStdString(png), "--size", "400x300", "--pref",
        "_useStyleSheets=false", QString::fromStdString(url)});
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 400);
    EXPECT_EQ(image.height(), 300);
    EXPECT_GT(Count(image, Dark), 100) << "text drawn";
    EXPECT_GT(Count(image, LinkBlue), 20) << "link colour";
    // The rule: two long dark rows three pixels apart (its outline), the
    // rows between them open in the middle.
    std::vector<int> rows = DarkRows(image, 300);
    ASSERT_GE(rows.size(), 2u) << "rule outline";
    EXPECT_EQ(rows.back() - rows.front(), 3);
    int middle = (rows.front() + rows.back()) / 2;
    EXPECT_FALSE(Dark(image.pixel(200, middle)));
}

TEST_F(RenderTest, ClickFollowsTheLink)
{
    Page("second.html", "<html><body><p>Second page without links.</p><hr></body></html>");
    std::string url = Page("first.html", "<html><body><a href=\"second.html\">follow this link to the second page</a></body></html>");
    std::string before = dir + "/before.png";
    std::string after = dir + "/after.png";
    ProcessRun r1 = Velnor({"--render", QString::fromStdString(before), "--size", "400x200", QString::fromStdString(url)});
    ASSERT_EQ(r1.exitCode, 0) << r1.err;
    QImage first(QString::fromStdString(before));
    ASSERT_GT(Count(first, LinkBlue), 0) << "the link is drawn before the click";
    ProcessRun r2 = Velnor({"--render", QString::fromStdString(after), "--size", "400x200", "--click", "20,6",
        "--pref", "_useStyleSheets=false", QString::fromStdString(url)});
    ASSERT_EQ(r2.exitCode, 0) << r2.err;
    QImage second(QString::fromStdString(after));
    EXPECT_EQ(Count(second, LinkBlue), 0) << "the second page shows";
    EXPECT_GT(Count(second, Dark), 50);
}

// Status 0 is for requests that are answered, 2 for a command line that is refused. A page that
// fails to load gives 1 in another test, so 2 for the cases that name a location shows that the
// arguments were rejected before any loading; the file named there need not exist.
TEST_F(RenderTest, ExitStatuses)
{
    const struct {
        QStringList args;
        int status;
    } kCases[] = {
        {{"--help"}, 0},
        {{"--version"}, 0},
        {{"--render"}, 2},
        {{"--render", "x.png"}, 2},
        {{"--render", "x.png", "--size", "axb", "file:///x"}, 2},
        {{"--render", "x.png", "--pref", "_noSuchKey=1", "file:///x"}, 2},
        {{"--nonsense"}, 2},
    };
    // The joined arguments label a failure with its case. A run that does not finish ends the
    // whole test through ASSERT_TRUE, so the cases after it are not tried.
    for (auto& c : kCases) {
        SCOPED_TRACE(c.args.join(" ").toStdString());
        ProcessRun r = Velnor(c.args);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, c.status);
    }
    ProcessRun help = Velnor({"--help"});
    EXPECT_NE(help.out.find("--render OUT.png"), std::string::npos);
    EXPECT_NE(Velnor({"--version"}).out.find("Velnor"), std::string::npos);
}

// The preferences command of the real binary: the dialog opens, OK saves
// the settings file and the page is drawn again at once with the new size;
// the next run starts with it.
TEST_F(RenderTest, PreferencesWindowOkRedrawsAndSaves)
{
    std::string url = Page("words.html", "<html><body><p>Words in the size the preferences give.</p></body></html>");
    // Returns the height of the drawn text as the distance from the first to the last row with a
    // dark pixel, both included: rows 10 to 21 give 12. It is 0 when nothing is dark. All calls
    // use the fixture's one settings folder, so what one run saves is what the next one starts
    // with.
    auto textHeight = [&](const char* name, QStringList extra) {
        std::string png = dir + "/" + name;
        ProcessRun r = Velnor(QStringList({"--render", QString::fromStdString(png), "--size", "400x200"}) + extra
            + QStringList({QString::fromStdString(url)}));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<int> rows = DarkRows(QImage(QString::fromStdString(png)), 1);
        return rows.empty() ? 0 : rows.back() - rows.front() + 1;
    };
    // This has to be the first run, while the settings folder still holds no saved font size. It
    // gives the height that the enlarged text is measured against.
    int plain = textHeight("plain.png", {});
    ASSERT_GT(plain, 0);
    // Each --pref-window takes one control=value pair. The encoding is chosen before the size is
    // set, so the size belongs to Western; the saved file is checked for that further down.
    int larger = textHeight("larger.png", {"--pref-window", "for_encoding=Western", "--pref-window",
        "prop_font_size=24", "--pref-window", "home_page=http://home.velnor.invalid/"});
    // The bound is integer arithmetic: a plain height of 9 gives 27 / 2 = 13, so the larger text
    // must be at least 14 rows high. A margin of one half tells a real change of font size from a
    // difference of a pixel or two.
    EXPECT_GT(larger, plain * 3 / 2);
    // No preference option is given this time, so the same height can only come from the file the
    // run before it saved.
    EXPECT_EQ(textHeight("next.png", {}), larger);
    {
        // Pref is created in the test's own process, so the variable must point at the folder used
        // by the runs before the object is built. The inner block keeps the changed environment
        // away from the run that follows.
        ScopedEnv env("XDG_CONFIG_HOME", config.c_str());
        Pref saved;
        EXPECT_STREQ(saved.HomePage(), "http://home.velnor.invalid/");
        EXPECT_EQ(saved.FontSize(kWestern), 24);
        // The other encoding keeps 12, which shows that the dialog changed the size of the chosen
        // encoding and not of all of them.
        EXPECT_EQ(saved.FontSize(kCentralEuropean), 12);
    }
    // An unknown control counts as a wrong command line, hence status 2 and not 1, and the message
    // names the control.
    ProcessRun bad = Velnor({"--render", QString::fromStdString(dir + "/bad.png"), "--pref-window", "no_such=1",
        QString::fromStdString(url)});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("no control named no_such"), std::string::npos) << bad.err;
}

// Every kind of failure has to leave three traces: exit status 1, a line on standard error with
// the location and the reason, and a picture of a page that explains it.
TEST_F(RenderTest, FailuresEndOnAPageOfTheirOwnAndExit1)
{
    TestHttpServer server;
    // The body is empty on purpose: the expected reason says that the server sent no page. The
    // second route redirects to itself, so following it can never reach a page.
    server.Route("/gone.html", TestHttpResponse::Length("", "text/html", 404));
    server.Route("/loop", TestHttpResponse::Redirect(302, "/loop"));
    std::string refused = TestHttpServer::RefusedUrl("/x.html");
    // The reason is looked for as a part of the message, so a case may give only the piece that
    // matters, as the redirect loop does.
    const struct {
        std::string url;
        const char* reason;
    } kCases[] = {
        {refused, "Could not connect to server: Connection refused"},
        {"http://unknown..invalid/", "Unknown host unknown..invalid"},
        {"file://" + dir + "/none.html", "There is no such file"},
        {"file://" + dir, "This is a folder, not a file"},
        {server.Url("/gone.html"), "The server answered with status 404 (Not Found) and sent no page"},
        {server.Url("/loop"), "(a redirect loop)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.url);
        std::string png = dir + "/failed.png";
        QElapsedTimer t;
        // The clock covers the whole run, starting the program included. The limit of 10 s is half
        // of the 20 s time-out passed below, so a run that waited the time-out out could not pass.
        t.start();
        // Each ends at once: a refused port in particular never waits out
        // the time-out.
        ProcessRun r = Velnor({"--render", QString::fromStdString(png), "--size", "400x200", "--timeout", "20",
            QString::fromStdString(c.url)});
        qint64 ms = t.elapsed();
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_LT(ms, 10000) << "the whole run, against a time-out of 20 s";
        std::string line = "Could not load " + c.url + ": ";
        // The position is kept so that the reason is searched from this message onwards; the same
        // words earlier in the output do not count. It is asserted first because a search starting
        // at npos finds nothing and would hide which part was missing.
        size_t at = r.err.find(line);
        ASSERT_NE(at, std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason, at), std::string::npos) << r.err;
        // The page that says so is drawn: heading and text.
        QImage image(QString::fromStdString(png));
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(Count(image, Dark), 300);
    }
    ProcessRun help = Velnor({"--help"});
    EXPECT_NE(help.out.find("1 when the page could not be loaded"), std::string::npos) << help.out;
}

// Two answers that could wrongly keep a page from showing: a redirect that brings a notice page of
// its own, and a Date header years in the past. The list of requests at the end shows how each was
// handled.
TEST_F(RenderTest, MovedPagesAndOldServerClocksStillShowThePage)
{
    TestHttpServer server;
    std::string moved = "<html><body><h1>Moved Permanently</h1><p>The document has moved.</p></body></html>";
    // The answer is written out by hand so that the redirect carries a body. Content-Length is
    // computed from that body, so its text can be changed without touching the header.
    server.Route("/moved", TestHttpResponse::Raw("HTTP/1.1 301 Moved Permanently\r\nLocation: /site/page.html\r\n"
                                                 "Content-Type: text/html\r\nContent-Length: "
        + std::to_string(moved.size()) + "\r\n\r\n" + moved));
    server.Route("/site/page.html", TestHttpResponse::Length("<p>The page after the move.</p>"));
    // A server clock (or a caching proxy's copy) more than five days old,
    // for the page and its picture.
    const char* kOldDate = "Date: Mon, 01 Jan 2001 00:00:00 GMT\r\n";
    server.Route("/old.html", TestHttpResponse::Length("<p>Served with a date long gone.</p>"
                                                       "<p><img src=\"old.png\" width=\"40\" height=\"20\"></p>",
        "text/html", 200, kOldDate));
    server.Route("/old.png", TestHttpResponse::Length(EncodePicture(SolidPicture(40, 20, qRgb(0, 200, 0)), "PNG"),
        "image/png", 200, kOldDate));
    // The order of the two paths matters: the list of requests compared at the end expects
    // everything for /moved before anything for /old.html.
    for (const char* path : {"/moved", "/old.html"}) {
        SCOPED_TRACE(path);
        std::string png = dir + "/shown.png";
        ProcessRun r = Velnor({"--render", QString::fromStdString(png), "--size", "400x200",
            QString::fromStdString(server.Url(path))});
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err.find("Could not load"), std::string::npos) << r.err;
        QImage image(QString::fromStdString(png));
        EXPECT_GT(Count(image, Dark), 100);
        // The picture is made 40 by 20 and the page shows it at that same size, so nothing is
        // scaled and exactly 800 pixels must have its colour. Only this page has a picture.
        if (std::string(path) == "/old.html") {
            EXPECT_EQ(Count(image, [](QRgb c) { return c == qRgb(0, 200, 0); }), 40 * 20) << "the picture too";
        }
    }
    std::vector<std::string> targets;
    for (const TestHttpRequest& q : server.Requests())
        targets.push_back(q.target);
    // The full list is compared, not just its members. The redirect is followed once, and the old
    // date causes no second request for the page or its picture.
    EXPECT_EQ(targets, (std::vector<std::string>{"/moved", "/site/page.html", "/old.html", "/old.png"}));
}

TEST_F(RenderTest, AFragmentShowsItsAnchorAtTheTop)
{
    std::string html = "<html><body><p><a href=\"#target\">jump to the red line</a></p>" + Paragraphs("filler line", 60)
        + "<p><a name=\"target\"><font color=\"red\">THE RED TARGET LINE</font></a></p>"
        + Paragraphs("more filler", 60) + "</body></html>";
    std::string url = Page("long.html", html);
    auto redRows = [](const QImage& image) {
        std::vector<int> rows;
        for (int y = 0; y < image.height(); y++)
            for (int x = 0; x < image.width(); x++)
                if (QRgb c = image.pixel(x, y); qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90) {
                    rows.push_back(y);
                    break;
                }
        return rows;
    };
    const struct {
        const char* name;
        QStringList args;   // before the location
        std::string location;
    } kCases[] = {
        {"opened at the fragment", {}, url + "#target"},
        {"a click on #target, same page", {"--click", "20,6"}, url},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string png = dir + "/fragment.png";
        QStringList args = {"--render", QString::fromStdString(png), "--size", "400x200", "--pref",
            "_useStyleSheets=false"};
        args << c.args << QString::fromStdString(c.location);
        ProcessRun r = Velnor(args);
        ASSERT_TRUE(r.finished);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        QImage image(QString::fromStdString(png));
        std::vector<int> rows = redRows(image);
        ASSERT_FALSE(rows.empty()) << "the red line is in view";
        EXPECT_LT(rows.front(), 20) << "at the top";
        // The same page was not fetched again for the click.
        EXPECT_EQ(r.err.find("got work : url " + url + "\n", r.err.find("got work : url " + url) + 1),
            std::string::npos);
    }
}

// The server lives in the test and accepts connections without ever writing to them. That works
// because the test's event loop keeps turning while the program runs, so newConnection and the
// timer are still delivered.
TEST_F(RenderTest, SilentServerTimesOut)
{
    QTcpServer server;
    // Port 0 lets the system pick a free one, which is why the location can only be put together
    // after listen() has succeeded.
    ASSERT_TRUE(server.listen(QHostAddress("127.0.0.1"), 0));
    std::vector<QTcpSocket*> held;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        // One signal can stand for several waiting connections, so the queue is emptied. The
        // sockets stay children of the server, which deletes them; held only remembers them for
        // the abort.
        while (QTcpSocket* s = server.nextPendingConnection())
            held.push_back(s);
    });
    // The connection is let go after the time-out, so the worker returns
    // and the browser can quit.
    QString url = QString("http://127.0.0.1:%1/slow.html").arg(server.serverPort());
    std::string png = dir + "/slow.png";
    // The 2500 ms count from here, before the program has started. With a time-out of 1 s that
    // leaves about 1.5 s for starting up and giving up before the connections are dropped.
    QTimer::singleShot(2500, [&] {
        for (QTcpSocket* s : held)
            s->abort();
        server.close();
    });
    ProcessRun r = Velnor({"--render", QString::fromStdString(png), "--timeout", "1", url}, 30000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // The exchange gives up first, so the picture shows why.
    EXPECT_NE(r.err.find("Could not load " + url.toStdString() + ": Server did not answer in time\n"),
        std::string::npos) << r.err;
}

// The value is set on the command line only, so finding it in the file after the run proves that
// the settings were written by then.
TEST_F(RenderTest, SettingsAreWrittenAtExit)
{
    std::string url = Page("p.html", "<p>x</p>");
    ProcessRun r = Velnor({"--render", QString::fromStdString(dir + "/p.png"), "--pref", "_homePage=http://127.0.0.1:9/home",
        QString::fromStdString(url)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream settings(config + "/Velnor/Velnor", std::ios::binary);
    ASSERT_TRUE(settings.good());
    // The file is searched as plain bytes for the value. The test therefore depends on the value
    // being stored as it was given, but not on the layout around it.
    std::string bytes = ReadTestFile(config + "/Velnor/Velnor");
    EXPECT_NE(bytes.find("http://127.0.0.1:9/home"), std::string::npos);
}

TEST_F(RenderTest, HttpPageBehindARedirectRenders)
{
    TestHttpServer server;
    // The redirect names a path without a host, to be resolved against the server that sent it.
    // The picture in the page is relative too and resolves against the new location, giving
    // /site/pic.png and not /pic.png.
    server.Route("/start", TestHttpResponse::Redirect(302, "/site/page.html"));
    server.Route("/site/page.html",
        TestHttpResponse::Length("<html><body><p>Served over HTTP after a redirect.</p>"
                                 "<p><img src=\"pic.png\" width=\"20\" height=\"20\"> an image</p></body></html>"));
    // The picture consists of the eight signature bytes and nothing else, so it cannot be decoded.
    // The page has to render with status 0 all the same.
    server.Route("/site/pic.png", TestHttpResponse::Length(std::string("\x89PNG\r\n\x1a\n", 8), "image/png"));
    std::string png = dir + "/http.png";
    ProcessRun r = Velnor({"--render", QString::fromStdString(png), "--size", "400x200",
        QString::fromStdString(server.Url("/start"))});
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("HTMLFrame::CheckUrl() trying new location : /site/page.html"), std::string::npos) << r.out;
    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(Count(image, Dark), 100) << "text drawn";
    std::vector<std::string> targets;
    for (const TestHttpRequest& q : server.Requests())
        targets.push_back(q.target);
    // Only the first two requests and their order are fixed. A request for the picture is allowed
    // but not demanded.
    EXPECT_GE(targets.size(), 2u);
    EXPECT_EQ(targets[0], "/start");
    EXPECT_EQ(targets[1], "/site/page.html");
}

TEST_F(RenderTest, ExitLeavesCacheLogSettingsAndCookies)
{
    // The working folder's cookie file is read: its cookies go out in one
    // line, in the file's order. The cookie the server sets with an expiry
    // is kept in the settings folder at exit; the working folder's are not.
    WriteTestFile(dir + "/Cookies.data", "# test cookies\n127.0.0.1 / 0 first=1\n127.0.0.1 / 0 second=2\n");
    TestHttpServer server;
    server.Route("/cached.html", TestHttpResponse::Length("<p>kept in the cache</p>", "text/html", 200,
        "Set-Cookie: kept=3; Max-Age=3600\r\n"));
    ProcessRun r = Velnor({"--render", QString::fromStdString(dir + "/c.png"), QString::fromStdString(server.Url("/cached.html"))});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_FALSE(server.Requests().empty());
    std::string head = server.Requests()[0].head;
    EXPECT_NE(head.find("Cookie: first=1; second=2\r\n"), std::string::npos) << head;

    std::string cookies = ReadTestFile(config + "/Velnor/Cookies.data");
    EXPECT_EQ(cookies.rfind("127.0.0.1 / ", 0), 0u) << cookies;
    EXPECT_NE(cookies.find(" kept=3 hostonly\n"), std::string::npos) << cookies;
    EXPECT_EQ(cookies.find("first"), std::string::npos) << cookies;
    struct stat st {};
    ASSERT_EQ(stat((config + "/Velnor/Cookies.data").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(stat((dir + "/Cookies.out").c_str(), &st), 0);

    EXPECT_EQ(stat((config + "/Velnor/Velnor").c_str(), &st), 0) << "settings file";
    std::string log = ReadTestFile(config + "/Velnor/NetCache/CacheLog");
    // One line: date expires last-modified file url type reserved size.
    std::string url = server.Url("/cached.html");
    ASSERT_NE(log.find(" " + url + " text/html 0 24\n"), std::string::npos) << log;
    std::string file = log.substr(0, log.find(" " + url));
    file = file.substr(file.rfind(' ') + 1);
    EXPECT_EQ(file.compare(0, 5, "Cache"), 0) << file;
    EXPECT_EQ(file.substr(file.size() - 5), ".html") << file;
    std::string body = ReadTestFile(config + "/Velnor/NetCache/" + file);
    EXPECT_EQ(body, "<p>kept in the cache</p>");

    // A run that never checks the cache with the server finds the page there
    // and asks it nothing (the default checks once per run: CacheRunTest).
    size_t asked = server.Requests().size();
    r = Velnor({"--render", QString::fromStdString(dir + "/d.png"), "--pref", "_refreshCache=99",
        QString::fromStdString(url)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(server.Requests().size(), asked);
}

TEST_F(RenderTest, SecurePagesRenderAndRefusedCertificatesEndTheRun)
{
    // The browser trusts the test authority through SSL_CERT_FILE, as any
    // OpenSSL program would.
    TestCertificateAuthority& ca = TestCertificateAuthority::Shared();
    ASSERT_TRUE(ca.Ok());
    TestHttpServer secure;
    // The certificate covers both the name and the number of the local host. The page is opened by
    // name below, and the cookie line is for that name as well.
    ASSERT_TRUE(secure.UseTls(ca.Issue({"localhost", "127.0.0.1"})));
    secure.Route("/page.html", TestHttpResponse::Length("<html><body><p>Served over HTTPS to the browser.</p>"
                                                        "<p>A second paragraph of dark words.</p>"
                                                        "<img src=\"a.png\"><img src=\"b.png\"><img src=\"c.png\">"
                                                        "</body></html>"));
    for (const char* picture : {"/a.png", "/b.png", "/c.png"})
        secure.Route(picture, TestHttpResponse::Length(EncodePicture(SolidPicture(30, 20, 0xFFFF00FF), "PNG"), "image/png"));
    TestHttpServer plain;
    std::string secureUrl = secure.Url("localhost", "/page.html");
    // The run starts on a server without TLS and is sent on to the secure one, so the location
    // needs its scheme and host in full. It also keeps /start out of the secure server's count of
    // requests.
    plain.Route("/start", TestHttpResponse::Redirect(302, secureUrl.c_str()));
    // Cookies and the cache treat the secure page as any other.
    WriteTestFile(dir + "/Cookies.data", "localhost / 0 kept=1\n");

    ProcessRun r = Velnor({"--render", QString::fromStdString(dir + "/s.png"), "--size", "400x200",
        QString::fromStdString(plain.Url("/start"))});
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("HTMLFrame::CheckUrl() trying new location : " + secureUrl), std::string::npos) << r.out;
    QImage image(QString::fromStdString(dir + "/s.png"));
    EXPECT_GT(Count(image, Dark), 100) << "text drawn";
    // The page and its pictures over one kept connection.
    ASSERT_EQ(secure.RequestCount(), 4u);
    EXPECT_EQ(secure.Connections(), 1);
    // Each picture has 30 * 20 = 600 pixels, 1800 for the three. Asking for more than 1500 means
    // that two complete pictures, 1200 pixels, are not enough. The compare is exact and includes
    // the alpha byte, which is full in both.
    EXPECT_GT(Count(image, [](QRgb c) { return c == 0xFFFF00FF; }), 3 * 500) << "pictures drawn";
    EXPECT_EQ(secure.Requests()[0].Header("Cookie"), "kept=1");
    std::string log = ReadTestFile(config + "/Velnor/NetCache/CacheLog");
    EXPECT_NE(log.find(" " + secureUrl + " text/html "), std::string::npos) << log;

    // Each certificate is wrong in one respect only. The self-signed one names the right host but
    // has no trusted issuer; the other comes from the trusted authority but names another host. So
    // each must give its own reason.
    const struct {
        const char* name;
        TestCertificate certificate;
        const char* reason;
    } kRefused[] = {
        {"self-signed", ca.SelfSigned({"127.0.0.1"}), "Certificate not trusted: self-signed certificate"},
        {"for another host", ca.Issue({"elsewhere.test"}), "Certificate is for another host"},
    };
    for (const auto& c : kRefused) {
        SCOPED_TRACE(c.name);
        TestHttpServer server;
        ASSERT_TRUE(server.UseTls(c.certificate));
        std::string url = server.Url("/page.html");
        ProcessRun refused = Velnor({"--render", QString::fromStdString(dir + "/r.png"), QString::fromStdString(url)});
        ASSERT_TRUE(refused.finished);
        EXPECT_EQ(refused.exitCode, 1) << refused.err;
        // The status bar's words, also on standard error.
        EXPECT_NE(refused.err.find("Could not load " + url + ": " + c.reason + "\n"), std::string::npos)
            << refused.err;
        // No request may arrive: the connection has to end at the certificate, before a path or a
        // cookie is sent. That is also why this server needs no routes.
        EXPECT_EQ(server.RequestCount(), 0u);
    }
}

// ---------------------------------------------------------------------------
// Tables, by the colours of their cells

namespace {

// The smallest rectangle holding every pixel of exactly this colour (empty
// when there is none).
QRect ColourBox(const QImage& image, QRgb colour)
{
    // The alpha byte is masked away and the rest must match exactly. Blended pixels at the edges
    // of letters do not count, but the box still spans the whole cell as long as its outer rows
    // and columns contain some plain background.
    return Box(image, [colour](QRgb c) { return (c & 0xFFFFFF) == (colour & 0xFFFFFF); });
}

const QRgb kCellRed = qRgb(255, 0, 0);
const QRgb kCellGreen = qRgb(0, 255, 0);
const QRgb kCellBlue = qRgb(0, 0, 255);
const QRgb kCellYellow = qRgb(255, 255, 0);

// The table tests render pages as every end-to-end test does.
class TableRenderTest : public RenderTest {};

}   // namespace

TEST_F(TableRenderTest, CellsSideBySideBelowAndUnderASpan)
{
    // Spacing and padding are 0 so that neighbouring cells touch and their edges can be compared
    // without gaps. The green cell has no width of its own; its sixteen letters make it wider than
    // 50.
    QImage image = Render("cells",
        "<table cellspacing=0 cellpadding=0>"
        "<tr><td colspan=2 bgcolor=#ffff00 height=30>spanning</td></tr>"
        "<tr><td bgcolor=#ff0000 width=100 height=50>a</td><td bgcolor=#00ff00 height=50>bbbbbbbbbbbbbbbb</td></tr>"
        "<tr><td bgcolor=#0000ff height=40>c</td><td>d</td></tr>"
        "</table>");
    ASSERT_FALSE(image.isNull());
    QRect span = ColourBox(image, kCellYellow);
    QRect red = ColourBox(image, kCellRed);
    QRect green = ColourBox(image, kCellGreen);
    QRect blue = ColourBox(image, kCellBlue);
    ASSERT_FALSE(span.isEmpty() || red.isEmpty() || green.isEmpty() || blue.isEmpty());
    // Side by side: the same rows, green right after red.
    EXPECT_EQ(red.top(), green.top());
    EXPECT_EQ(red.bottom(), green.bottom());
    // QRect::right() is the last column inside the box, so the next cell starts at right() + 1: a
    // red cell from 8 to 107 is 100 wide and green begins at 108. bottom() works the same way for
    // the rows.
    EXPECT_EQ(green.left(), red.right() + 1);
    EXPECT_EQ(red.width(), 100);
    EXPECT_GT(green.width(), 50);
    EXPECT_EQ(red.height(), 50);
    // One below the other: blue under red, as wide.
    EXPECT_EQ(blue.top(), red.bottom() + 1);
    EXPECT_EQ(blue.left(), red.left());
    EXPECT_EQ(blue.width(), red.width());
    EXPECT_EQ(blue.height(), 40);
    // The span covers both columns below it.
    EXPECT_EQ(span.left(), red.left());
    EXPECT_EQ(span.right(), green.right());
    EXPECT_EQ(span.bottom() + 1, red.top());
}

TEST_F(TableRenderTest, WideAndLongTablesReachTheirLastCell)
{
    std::string wide = "<table cellspacing=1 cellpadding=0><tr>";
    for (int c = 0; c < 49; c++)
        wide += "<td width=12>x</td>";
    wide += "<td width=12 bgcolor=#ff0000>x</td></tr></table>";
    // The picture is 800 wide because the table would not fit in the default 400: fifty cells of
    // 12 pixels with a spacing of 1 take over 650.
    QRect last = ColourBox(Render("wide", wide, {}, "800x200"), kCellRed);
    ASSERT_FALSE(last.isEmpty()) << "the 50th cell is drawn";
    // Each cell with its spacing takes 12 + 1 = 13 pixels, so the 49 cells before the last need
    // 637. The page margin comes on top, which is why this is a lower bound.
    EXPECT_GE(last.left(), 49 * 13);
    EXPECT_EQ(last.width(), 12);

    std::string tall = "<table cellspacing=0>";
    for (int l = 0; l < 799; l++)
        tall += "<tr><td>line " + std::to_string(l) + "</td></tr>";
    tall += "<tr><td bgcolor=#0000ff height=40>the last line</td></tr></table>";
    // The scroll distance is far beyond the length of the page, so the view has to stop at its
    // end. The full height of 40 checked below shows that the last cell is not cut off there.
    QImage bottom = Render("tall", tall, {"--scroll", "100000000"});
    QRect lastLine = ColourBox(bottom, kCellBlue);
    ASSERT_FALSE(lastLine.isEmpty()) << "the 800th line is drawn at the bottom of the page";
    EXPECT_EQ(lastLine.height(), 40);
    EXPECT_GT(Count(bottom, Dark), 100) << "the lines above it";
}

TEST_F(TableRenderTest, AbsurdTablesAndAHugeOneFinish)
{
    QImage absurd = Render("absurd",
        "<table border=99999999999 cellpadding=-5 cellspacing=2147483648 width=1e10% height=-7>"
        "<tr><td colspan=99999999999 rowspan=-3 width=99999999999% height=99999999999>a</td>"
        "<td colspan=NaN rowspan=0 bgcolor=#00ff00>b</td><td rowspan=2147483647>c</td></tr>"
        "<tr><td colspan=-1>d</td></tr></table><table border><tr><td>after</td></tr></table>",
        {}, "1600x1200");
    EXPECT_GT(Count(absurd, Dark), 10) << "the first cell, past 1000 pixels of spacing, is drawn";

    std::string huge = "<table border=1><tr><td bgcolor=#ff0000>first</td><td>row</td></tr>";
    for (int l = 0; l < 50000; l++)
        huge += "<tr><td>cell " + std::to_string(l) + "</td><td colspan=1>x</td></tr>\n";
    huge += "</table>";
    QImage top = Render("huge", huge, {"--timeout", "120"}, "400x300", 150000);
    EXPECT_FALSE(ColourBox(top, kCellRed).isEmpty());
}

// What a table gives without attributes, and what its attributes change,
// in the picture of a 400 by 300 view (the document starts 8 pixels in).
TEST_F(TableRenderTest, DefaultsAndAttributesByPixels)
{
    // Without CELLSPACING and CELLPADDING: 2 pixels between the cells and
    // around them, 1 inside them.
    QImage plain = Render("defaults",
        "<table><tr><td bgcolor=#ff0000>MMMM</td><td bgcolor=#00ff00>MMMM</td></tr></table>");
    QRect red = ColourBox(plain, kCellRed);
    QRect green = ColourBox(plain, kCellGreen);
    ASSERT_FALSE(red.isEmpty() || green.isEmpty());
    EXPECT_EQ(red.left(), 8 + 2);
    EXPECT_EQ(red.top(), 8 + 2);
    EXPECT_EQ(green.left(), red.right() + 1 + 2) << "the cells' words never touch";
    QRect inRed = Box(plain.copy(red), Dark);
    ASSERT_FALSE(inRed.isEmpty());
    EXPECT_GE(inRed.left(), 1);
    EXPECT_LE(inRed.right(), red.width() - 2);

    // A header cell is bold and centred; ALIGN and VALIGN place the content
    // of the others.
    QImage aligned = Render("aligned",
        "<table cellspacing=0 cellpadding=4>"
        "<tr><th bgcolor=#ffff00 width=120 height=60>MMMM</th>"
        "<td bgcolor=#0000ff width=120 valign=bottom>MMMM</td>"
        "<td bgcolor=#ff0000 width=120 align=right valign=top>MMMM</td></tr>"
        "<tr><td bgcolor=#00ff00>MMMM</td></tr></table>");
    QRect header = ColourBox(aligned, kCellYellow);
    QRect bottom = ColourBox(aligned, kCellBlue);
    QRect right = ColourBox(aligned, kCellRed);
    QRect regular = ColourBox(aligned, kCellGreen);
    ASSERT_FALSE(header.isEmpty() || bottom.isEmpty() || right.isEmpty() || regular.isEmpty());
    QRect headerText = Box(aligned.copy(header), Dark);
    QRect bottomText = Box(aligned.copy(bottom), Dark);
    QRect rightText = Box(aligned.copy(right), Dark);
    QRect regularText = Box(aligned.copy(regular), Dark);
    EXPECT_NEAR(headerText.center().x(), header.width() / 2, 3) << "centred";
    // (Glyphs sit a few pixels above the middle of their line box.)
    EXPECT_GT(headerText.top(), header.height() / 4) << "in the middle";
    EXPECT_LT(headerText.bottom(), header.height() * 3 / 4) << "in the middle";
    EXPECT_GT(headerText.width(), regularText.width()) << "bold";
    EXPECT_LE(regularText.left(), 6) << "the others start at the left";
    EXPECT_GT(bottomText.top(), bottom.height() / 2) << "at the bottom";
    EXPECT_GE(rightText.right(), right.width() - 8) << "at the right";
    EXPECT_LE(rightText.top(), 6) << "at the top";

    // A table centred by its ALIGN, a cell's percentage of the table's
    // width, and a caption centred above the grid.
    QImage placed = Render("placed",
        "<table align=center width=300 cellspacing=0 cellpadding=0><caption>Caption</caption>"
        "<tr><td width=25% bgcolor=#ff0000>x</td><td bgcolor=#00ff00>y</td></tr></table>");
    QRect quarter = ColourBox(placed, kCellRed);
    QRect rest = ColourBox(placed, kCellGreen);
    ASSERT_FALSE(quarter.isEmpty() || rest.isEmpty());
    EXPECT_EQ(quarter.width(), 75);
    EXPECT_EQ(rest.right() - quarter.left() + 1, 300);
    EXPECT_NEAR(quarter.left() + 150, 200, 2) << "the table is centred in the view";
    QRect caption = Box(placed.copy(0, 0, 400, quarter.top()), Dark);
    ASSERT_FALSE(caption.isEmpty());
    EXPECT_NEAR(caption.center().x(), 200, 3);
}

TEST_F(TableRenderTest, DebugBitsChangeWhatTablesDraw)
{
    std::string page = "<table cellspacing=4><tr><td bgcolor=#ff0000 width=80 height=40>a</td>"
                       "<td bgcolor=#ff0000 width=80 height=40>b</td></tr></table>";
    // The three masks differ in one bit each from the first. Clearing 0x00010000 gives the second
    // and takes the cell backgrounds away; setting 0x00800000 gives the third and adds the
    // borders.
    QImage plain = Render("plain", page, {"--trace", "0x02410000"});          // the initial mask
    // The name "plain" is used again, so this run overwrites the earlier page and picture. That is
    // harmless because Render has already read the first picture into memory.
    QImage noBackground = Render("plain", page, {"--trace", "0x02400000"});   // "No table background color"
    QImage forced = Render("forced", page, {"--trace", "0x02c10000"});        // "Force table borders"
    EXPECT_FALSE(ColourBox(plain, kCellRed).isEmpty());
    EXPECT_TRUE(ColourBox(noBackground, kCellRed).isEmpty());
    // Forced borders: a bevel round the table and an outline round each
    // cell, where the plain table has none.
    EXPECT_GT(Count(forced, Dark), Count(plain, Dark) + 300);
}

// ---------------------------------------------------------------------------
// Text: its look, its encodings, plain text

namespace {

// Red needs more than 180 where Dark needs less than 100, so no pixel is both. The tests below use
// this to measure two pieces of text in one picture separately.
bool Red(QRgb c) { return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90; }

}   // namespace

// The look of text, measured in the picture of a 400 by 200 view.
TEST_F(RenderTest, TextFormattingReachesThePicture)
{
    // The built-in look.
    auto render = [&](const char* name, const std::string& html) {
        return Render(name, html, {"--pref", "_useStyleSheets=false"}, "400x200");
    };
    auto dark = [&](const char* name, const std::string& html) { return Box(render(name, html), Dark); };
    // Lines of text one under the other: the box of each half of the picture.
    auto halves = [&](const char* name, const std::string& html, QRect* top, QRect* bottom) {
        QImage image = render(name, html);
        QRect all = Box(image, Dark);
        int middle = all.center().y();
        *top = Box(image.copy(0, 0, 400, middle), Dark);
        *bottom = Box(image.copy(0, middle + 1, 400, 200 - middle - 1), Dark);
    };

    // The page margin: content starts 8 pixels from the left and top edges
    // (letters reach 3 pixels above the top of their line, as the pen
    // offset of the view draws them).
    QRect word = dark("margin", "X");
    EXPECT_GE(word.left(), 8);
    EXPECT_LE(word.left(), 10);
    EXPECT_GE(word.top(), 8 - 3);
    EXPECT_LE(word.top(), 12);

    // Preformatted text in the fixed-width font: narrow and wide letters
    // take the same room; the proportional font gives them their own.
    QRect narrow, wide;
    halves("pre", "<pre>iiiiiiii\nMMMMMMMM</pre>", &narrow, &wide);
    EXPECT_NEAR(narrow.width(), wide.width(), 2);
    halves("proportional", "iiiiiiii<br>MMMMMMMM", &narrow, &wide);
    EXPECT_GT(wide.width(), 2 * narrow.width());

    // Touching runs draw as one word; white space between them is a blank.
    int whole = dark("whole", "mmmmmm").width();
    EXPECT_NEAR(dark("touching", "mmm<b></b>mmm").width(), whole, 1);
    EXPECT_GE(dark("apart", "mmm mmm").width(), whole + 2);

    // Centred and right-aligned lines.
    QRect centred = dark("center", "<center>mmmm</center>");
    EXPECT_NEAR(centred.center().x(), 200, 3);
    QRect right = dark("right", "<p align=right>mmmm</p>");
    EXPECT_NEAR(right.right(), 400 - 8 - 1, 3);

    // Indented quotes and definitions.
    EXPECT_GE(dark("quote", "<blockquote>mmmm</blockquote>").left(), 8 + 30);
    QRect term, definition;
    halves("definition", "<dl><dt>mmmm<dd>mmmm</dl>", &term, &definition);
    EXPECT_GE(definition.left(), term.left() + 30);

    // Numbered lists: "VIII." takes more room than "1.".
    EXPECT_GT(dark("roman", "<ol type=I start=8><li>x</ol>").width(), dark("decimal", "<ol><li>x</ol>").width() + 10);

    // Sizes: FONT SIZE, and SUB and SUP against their line.
    EXPECT_GT(dark("size7", "<font size=7>X</font>").height(), 2 * dark("size1", "<font size=1>X</font>").height());
    QImage sub = render("sub", "<font color=red>2</font><sub>2</sub>");
    EXPECT_GE(Box(sub, Dark).bottom(), Box(sub, Red).bottom() + 2);
    QImage sup = render("sup", "<font color=red>2</font><sup>2</sup>");
    EXPECT_LE(Box(sup, Dark).top(), Box(sup, Red).top() - 2);

    // Colour names beyond the first eight.
    QImage colours = render("colours", "<font size=7 color=navy>M</font><font size=7 color=teal>M</font>");
    EXPECT_GT(Count(colours, [](QRgb c) { return qBlue(c) > 100 && qRed(c) < 40 && qGreen(c) < 40; }), 30) << "navy";
    EXPECT_GT(Count(colours, [](QRgb c) { return qBlue(c) > 90 && qGreen(c) > 90 && qRed(c) < 40; }), 30) << "teal";
}

// Lines along the text, and the highlight behind it: under the baseline
// for U and INS, through the middle for S, STRIKE and DEL, each one line
// through the blank between the words of the element; yellow behind MARK.
TEST_F(RenderTest, DecoratedTextByPixels)
{
    auto longestRow = [](const QImage& image, int* row) {
        int best = 0;
        for (int y = 0; y < image.height(); y++) {
            int run = 0;
            for (int x = 0; x < image.width(); x++) {
                run = Dark(image.pixel(x, y)) ? run + 1 : 0;
                if (run > best) {
                    best = run;
                    *row = y;
                }
            }
        }
        return best;
    };
    QImage plain = Render("plain", "<font size=5>MMMM MMMM</font>", {}, "400x100");
    QRect text = Box(plain, Dark);
    ASSERT_FALSE(text.isEmpty());
    int row = 0;
    EXPECT_LT(longestRow(plain, &row), text.width() / 2) << "plain text has no lines";
    const struct {
        const char* tag;
        bool under;
    } kCases[] = {{"u", true}, {"ins", true}, {"s", false}, {"strike", false}, {"del", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.tag);
        std::string html = std::string("<font size=5><") + c.tag + ">MMMM MMMM</" + c.tag + "></font>";
        QImage image = Render(c.tag, html, {}, "400x100");
        int at = 0;
        EXPECT_GE(longestRow(image, &at), text.width() - 2) << "one line along both words";
        if (c.under)
            EXPECT_GE(at, text.bottom() - 1);
        else
            EXPECT_NEAR(at, text.center().y() + text.height() / 8, text.height() / 4);
    }
    QImage marked = Render("mark", "<font size=5><mark>MMMM MMMM</mark> after</font>", {}, "400x100");
    QRect yellow = Box(marked, [](QRgb c) { return qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) < 40; });
    ASSERT_FALSE(yellow.isEmpty());
    EXPECT_NEAR(yellow.left(), text.left(), 2);
    EXPECT_NEAR(yellow.right(), text.right(), 3) << "the highlight ends with the element's words";
}

TEST_F(RenderTest, PagesInOtherEncodingsAndPlainTextLookRight)
{
    TestHttpServer server;
    // A hex escape in a C++ string runs on for as long as hex digits follow. Each one here is
    // followed by a space, another escape or a letter after f; text that begins with a to f or a
    // digit would need the string to be split.
    const char kLatin[] = "<p>caf\xC3\xA9 na\xC3\xAFve &ndash; \xE2\x80\x9Cquoted\xE2\x80\x9D</p>";
    const char kJapanese[] = "<meta charset=utf-8><p>\xE6\x97\xA5\xE6\x9C\xAC x</p>";
    server.Route("/latin-utf8.html", TestHttpResponse::Length(kLatin, "text/html; charset=utf-8"));
    // This is the same sentence in single bytes. The reference &#150; has to come out as the dash
    // that &ndash; gives, and the bytes 0x93 and 0x94 as the curly quotes, although the header
    // says ISO-8859-1.
    server.Route("/latin1.html", TestHttpResponse::Length("<p>caf\xE9 na\xEFve &#150; \x93quoted\x94</p>",
        "text/html; charset=ISO-8859-1"));
    server.Route("/japanese-utf8.html", TestHttpResponse::Length(kJapanese));
    // The same two characters again in other bytes. Here the page names its encoding in a meta
    // element; the Shift_JIS page names it in the header alone, since its meta element says
    // nothing about it. Both ways are covered.
    server.Route("/euc-jp.html", TestHttpResponse::Length("<meta charset=euc-jp><p>\xC6\xFC\xCB\xDC x</p>"));
    server.Route("/sjis.html", TestHttpResponse::Length("<meta name=x><p>\x93\xFA\x96\x7B x</p>",
        "text/html; charset=Shift_JIS"));
    server.Route("/plain.txt", TestHttpResponse::Length("iiiiiiii\n<hr>\nMMMMMMMM", "text/plain"));
    // The picture is named after the target without its leading slash, so /plain.txt is written to
    // plain.txt.png.
    auto render = [&](const char* target) {
        std::string png = dir + "/" + std::string(target + 1) + ".png";
        ProcessRun r = Velnor({"--render", QString::fromStdString(png), "--size", "400x200",
            QString::fromStdString(server.Url(target))});
        EXPECT_EQ(r.exitCode, 0) << target << r.err;
        return QImage(QString::fromStdString(png));
    };
    // The same text whatever encoding carried it.
    QImage latin = render("/latin-utf8.html");
    // Two blank pictures would be equal as well, so the first is checked for text before the other
    // encoding is compared with it.
    EXPECT_GT(Count(latin, Dark), 100);
    // Comparing two QImages compares their size and their pixels, so a single wrong character
    // would show.
    EXPECT_EQ(render("/latin1.html"), latin);
    QImage japanese = render("/japanese-utf8.html");
    EXPECT_EQ(render("/euc-jp.html"), japanese);
    EXPECT_EQ(render("/sjis.html"), japanese);

    // A text/plain resource is preformatted text in the fixed font: its
    // "<hr>" is text, not a rule.
    QImage plain = render("/plain.txt");
    // A rule would cross nearly the whole view and give rows of some 300 dark pixels or more.
    // Lines of eight letters stay below 100 in each row.
    EXPECT_TRUE(DarkRows(plain, 100).empty()) << "no rule";
    QRect all = Box(plain, Dark);
    // The first line is taken as the 12 rows from the top of the text and the last as the 13 rows
    // up to its bottom: text in rows 8 to 50 gives 8 to 19 and 38 to 50. The "<hr>" line between
    // them stays out, so the narrow letters are compared with the wide ones, as for PRE.
    QRect first = Box(plain.copy(0, 0, 400, all.top() + 12), Dark);
    QRect last = Box(plain.copy(0, all.bottom() - 12, 400, 13), Dark);
    EXPECT_NEAR(first.width(), last.width(), 2);
}
