// The real binary, headless: pages rendered to PNG and checked by pixels,
// exit statuses, clicks, and a local server that never answers.
#include "Prefs/Model/Pref.h"
#include "tests/EndToEnd/RenderFixture.h"
#include "tests/Support/TestHttpServer.h"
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

const char* const kPage =
    "<html><body><p>Plain words drawn in black on the page.</p>"
    "<p><a href=\"second.html\">a link in the link colour</a></p>"
    "<hr><p>After the rule.</p></body></html>";

}   // namespace

TEST_F(RenderTest, TextLinkAndRuleReachThePicture)
{
    std::string url = Page("page.html", kPage);
    std::string png = dir + "/out.png";
    ProcessRun r = Velnor({"--render", QString::fromStdString(png), "--size", "400x300", QString::fromStdString(url)});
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
    if (Count(first, LinkBlue) == 0)
        GTEST_SKIP() << "no link drawn: the HTML reader is not in this build";
    ProcessRun r2 = Velnor({"--render", QString::fromStdString(after), "--size", "400x200", "--click", "20,6",
        QString::fromStdString(url)});
    ASSERT_EQ(r2.exitCode, 0) << r2.err;
    QImage second(QString::fromStdString(after));
    EXPECT_EQ(Count(second, LinkBlue), 0) << "the second page shows";
    EXPECT_GT(Count(second, Dark), 50);
}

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
    auto textHeight = [&](const char* name, QStringList extra) {
        std::string png = dir + "/" + name;
        ProcessRun r = Velnor(QStringList({"--render", QString::fromStdString(png), "--size", "400x200"}) + extra
            + QStringList({QString::fromStdString(url)}));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<int> rows = DarkRows(QImage(QString::fromStdString(png)), 1);
        return rows.empty() ? 0 : rows.back() - rows.front() + 1;
    };
    int plain = textHeight("plain.png", {});
    ASSERT_GT(plain, 0);
    int larger = textHeight("larger.png", {"--pref-window", "for_encoding=Western", "--pref-window",
        "prop_font_size=24", "--pref-window", "home_page=http://home.velnor.invalid/"});
    EXPECT_GT(larger, plain * 3 / 2);
    EXPECT_EQ(textHeight("next.png", {}), larger);
    {
        ScopedEnv env("XDG_CONFIG_HOME", config.c_str());
        Pref saved;
        EXPECT_STREQ(saved.HomePage(), "http://home.velnor.invalid/");
        EXPECT_EQ(saved.FontSize(kWestern), 24);
        EXPECT_EQ(saved.FontSize(kCentralEuropean), 12);
    }
    ProcessRun bad = Velnor({"--render", QString::fromStdString(dir + "/bad.png"), "--pref-window", "no_such=1",
        QString::fromStdString(url)});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("no control named no_such"), std::string::npos) << bad.err;
}

TEST_F(RenderTest, MissingFileRendersAndSaysWhy)
{
    std::string png = dir + "/missing.png";
    ProcessRun r = Velnor({"--render", QString::fromStdString(png), "file://" + QString::fromStdString(dir) + "/none.html"});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find("Could not load"), std::string::npos) << r.err;
    QImage image(QString::fromStdString(png));
    EXPECT_EQ(image.size(), QSize(800, 600));
}

TEST_F(RenderTest, SilentServerTimesOut)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress("127.0.0.1"), 0));
    std::vector<QTcpSocket*> held;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = server.nextPendingConnection())
            held.push_back(s);
    });
    // The connection is let go after the time-out, so the worker returns
    // and the browser can quit.
    QString url = QString("http://127.0.0.1:%1/slow.html").arg(server.serverPort());
    std::string png = dir + "/slow.png";
    QTimer::singleShot(2500, [&] {
        for (QTcpSocket* s : held)
            s->abort();
        server.close();
    });
    ProcessRun r = Velnor({"--render", QString::fromStdString(png), "--timeout", "1", url}, 30000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("timed out"), std::string::npos);
}

TEST_F(RenderTest, SettingsAreWrittenAtExit)
{
    std::string url = Page("p.html", "<p>x</p>");
    ProcessRun r = Velnor({"--render", QString::fromStdString(dir + "/p.png"), "--pref", "_homePage=http://127.0.0.1:9/home",
        QString::fromStdString(url)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream settings(config + "/Velnor/Velnor", std::ios::binary);
    ASSERT_TRUE(settings.good());
    std::string bytes = ReadTestFile(config + "/Velnor/Velnor");
    EXPECT_NE(bytes.find("http://127.0.0.1:9/home"), std::string::npos);
}

TEST_F(RenderTest, HttpPageBehindARedirectRenders)
{
    TestHttpServer server;
    server.Route("/start", TestHttpResponse::Redirect(302, "/site/page.html"));
    server.Route("/site/page.html",
        TestHttpResponse::Length("<html><body><p>Served over HTTP after a redirect.</p>"
                                 "<p><img src=\"pic.png\" width=\"20\" height=\"20\"> an image</p></body></html>"));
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
    EXPECT_GE(targets.size(), 2u);
    EXPECT_EQ(targets[0], "/start");
    EXPECT_EQ(targets[1], "/site/page.html");
}

TEST_F(RenderTest, ExitLeavesCacheLogSettingsAndCookies)
{
    // The working folder holds the cookie file; the cookies go out with the
    // request and are appended to Cookies.out at exit, last line first.
    WriteTestFile(dir + "/Cookies.data", "# test cookies\n127.0.0.1 / 0 first=1\n127.0.0.1 / 0 second=2\n");
    TestHttpServer server;
    server.Route("/cached.html", TestHttpResponse::Length("<p>kept in the cache</p>"));
    ProcessRun r = Velnor({"--render", QString::fromStdString(dir + "/c.png"), QString::fromStdString(server.Url("/cached.html"))});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_FALSE(server.Requests().empty());
    std::string head = server.Requests()[0].head;
    EXPECT_NE(head.find("Cookie: second=2\r\nCookie: first=1\r\n"), std::string::npos) << head;

    std::string cookies = ReadTestFile(dir + "/Cookies.out");
    EXPECT_EQ(cookies, "127.0.0.1 / 0 second=2\n127.0.0.1 / 0 first=1\n");
    struct stat st {};
    ASSERT_EQ(stat((dir + "/Cookies.out").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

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

    // A second run finds the page in the cache and asks the server nothing.
    size_t asked = server.Requests().size();
    r = Velnor({"--render", QString::fromStdString(dir + "/d.png"), QString::fromStdString(url)});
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
    ASSERT_TRUE(secure.UseTls(ca.Issue({"localhost", "127.0.0.1"})));
    secure.Route("/page.html", TestHttpResponse::Length("<html><body><p>Served over HTTPS to the browser.</p>"
                                                        "<p>A second paragraph of dark words.</p>"
                                                        "<img src=\"a.png\"><img src=\"b.png\"><img src=\"c.png\">"
                                                        "</body></html>"));
    for (const char* picture : {"/a.png", "/b.png", "/c.png"})
        secure.Route(picture, TestHttpResponse::Length(EncodePicture(SolidPicture(30, 20, 0xFFFF00FF), "PNG"), "image/png"));
    TestHttpServer plain;
    std::string secureUrl = secure.Url("localhost", "/page.html");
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
    EXPECT_GT(Count(image, [](QRgb c) { return c == 0xFFFF00FF; }), 3 * 500) << "pictures drawn";
    EXPECT_EQ(secure.Requests()[0].Header("Cookie"), "kept=1");
    std::string log = ReadTestFile(config + "/Velnor/NetCache/CacheLog");
    EXPECT_NE(log.find(" " + secureUrl + " text/html "), std::string::npos) << log;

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
        EXPECT_EQ(server.RequestCount(), 0u);
    }
}
