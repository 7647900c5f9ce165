// The real binary against a local server: forms clicked and typed into
// send exactly the request the page asks for; scripts write into the page,
// cannot hang it nor exhaust the browser, one by one or all together, and
// open windows only for a click; the run's time-out ends the run whatever
// is still running or coming.
//
// Controls are placed where a click finds them: check and radio boxes are
// 19 pixels wide (13 and 3 on each side) side by side on a line of their
// own, so the box k covers x = 19k + 3 to 19k + 15 and y = 0 to 12; buttons
// and fields are made large.
#include "tests/Support/TestHttpServer.h"
#include "tests/Support/TestPaths.h"
#include "tests/Support/TextCount.h"
#include "tests/Support/VelnorProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>

#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class FormAndScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Ok());
        dir = MakeTempDir("velnor-forms");
        ASSERT_FALSE(dir.empty());
        cleanup.path = dir;
        config = dir + "/config";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(config)));
        // Whatever else is asked for gets a small page.
        server.SetHandler([](const TestHttpRequest&) { return TestHttpResponse::Length("<p>answer</p>"); });
    }

    // Renders the page, served at a path of its own (the disk cache keeps
    // what earlier runs fetched), after the steps (each "--click" or "--key"
    // with its value), scripts on, clicks at document points of the
    // built-in layout.
    VelnorRun Run(const std::string& page, const QStringList& steps, int timeoutSeconds = 30)
    {
        pagePath = "/page" + std::to_string(served.size()) + ".html";
        served.push_back(pagePath);
        server.Route(pagePath, TestHttpResponse::Length(page));
        QStringList args = {"--render", QString::fromStdString(dir + "/out.png"), "--size", "500x300", "--timeout",
            QString::number(timeoutSeconds), "--pref", "_useJavaScript=true", "--pref", "_useStyleSheets=false"};
        args += steps;
        args += QString::fromStdString(server.Url(pagePath.c_str()));
        return RunVelnor(args, config, dir, (timeoutSeconds + 30) * 1000);
    }

    // The requests but those for the pages themselves.
    std::vector<TestHttpRequest> Later() const
    {
        std::vector<TestHttpRequest> later;
        for (const TestHttpRequest& q : server.Requests())
            if (std::find(served.begin(), served.end(), q.target) == served.end())
                later.push_back(q);
        return later;
    }

    // The pixels of the picture drawn in the link colour.
    int LinkPixels() const
    {
        QImage image(QString::fromStdString(dir + "/out.png"));
        int n = 0;
        for (int y = 0; y < image.height(); y++)
            for (int x = 0; x < image.width(); x++)
                n += qBlue(image.pixel(x, y)) > 180 && qRed(image.pixel(x, y)) < 90 && qGreen(image.pixel(x, y)) < 90;
        return n;
    }

    TestHttpServer server;
    std::vector<std::string> served;
    std::string pagePath;   // the latest page
    std::string dir;
    std::string config;
    ScopedRemove cleanup;
};

// Boxes 0 to 3 on the first line, then a hidden field and a large button.
const char kBoxes[] =
    "<form action=\"%s\"%s>"
    "<input type=checkbox name=a value=1><input type=checkbox name=b value=2 checked>"
    "<input type=radio name=r value=x checked><input type=radio name=r value=y>"
    "<input type=hidden name=h value=\"two words\"><br>"
    "<input type=submit name=go value=Search width=300 height=60></form>";

std::string WithMethod(const char* method, const char* action = "/search")
{
    char page[1024];
    std::snprintf(page, sizeof page, kBoxes, action, method);
    return page;
}

}   // namespace

TEST_F(FormAndScriptTest, ClickedBoxesAndButtonGiveTheExactRequest)
{
    // a switched on, b off, radio y chosen (x goes off), then the button.
    const QStringList clicks = {"--click", "9,6", "--click", "28,6", "--click", "66,6", "--click", "200,40"};
    const std::string fields = "a=1&r=y&h=two+words&go=Search";
    const struct {
        const char* action;
        const char* method;
        const char* line;
        const char* body;
    } kCases[] = {
        {"/search", "", "GET /search?a=1&r=y&h=two+words&go=Search HTTP/1.1\r\n", ""},
        {"/search", " method=post", "POST /search HTTP/1.1\r\n", "a=1&r=y&h=two+words&go=Search"},
        // The fields replace the query the action had.
        {"/search?old=1", "", "GET /search?a=1&r=y&h=two+words&go=Search HTTP/1.1\r\n", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.action) + c.method);
        size_t before = Later().size();
        VelnorRun r = Run(WithMethod(c.method, c.action), clicks);
        ASSERT_TRUE(r.finished);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::vector<TestHttpRequest> later = Later();
        ASSERT_EQ(later.size(), before + 1) << r.err;
        const TestHttpRequest& q = later.back();
        EXPECT_EQ(q.head.substr(0, q.head.find("\r\n") + 2), c.line);
        EXPECT_EQ(q.body, c.body);
        if (c.body[0] != '\0') {
            EXPECT_EQ(q.Header("Content-Type"), "application/x-www-form-urlencoded");
            EXPECT_EQ(q.Header("Content-Length"), std::to_string(fields.size()));
        }
    }
}

TEST_F(FormAndScriptTest, ResetRestoresTheFormAndLoadsNothing)
{
    // The field is typed into and a box switched on; after the reset the
    // submission holds what the page gave.
    const std::string page =
        "<form action=\"/search\"><input type=checkbox name=a value=1><input type=checkbox name=b value=2>"
        "<input type=reset width=200 height=60><input type=submit name=go value=Go width=200 height=60><br>"
        "<input name=q value=start width=300></form>";
    VelnorRun r = Run(page, {"--click", "10,10", "--click", "100,75", "--key", "typed", "--click", "120,40",
        "--click", "350,40"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<TestHttpRequest> later = Later();
    ASSERT_EQ(later.size(), 1u) << "the reset loads nothing";
    EXPECT_EQ(later[0].target, "/search?go=Go&q=start");
}

TEST_F(FormAndScriptTest, TypedFieldsAreSubmittedWithReturn)
{
    // Typing at the caret (which a click puts after the text), a move to
    // the left, a deletion, UTF-8 text; Tab to the password; Return there
    // submits as the first button would, to the page itself (no ACTION).
    const std::string page =
        "<form><input name=q value=ab width=300><br>"
        "<input type=password name=p width=300>"
        "<input type=submit name=go value=Find></form>";
    VelnorRun r = Run(page, {"--click", "100,12", "--key", "cd", "--key", "Left", "--key", "Backspace", "--key",
        "\xC3\xA9", "--key", "Tab", "--key", "s3cret", "--key", "Return"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<TestHttpRequest> later = Later();
    ASSERT_EQ(later.size(), 1u) << r.err;
    EXPECT_EQ(later[0].target, pagePath + "?q=ab%C3%A9d&p=s3cret&go=Find");
}

TEST_F(FormAndScriptTest, ScriptOutputReachesThePage)
{
    const std::string page = "<p>first</p><script>var word = 'link';"
                             "document.write('<a href=\"x.html\">a ' + word + ' written by the script</a>')</script>";
    VelnorRun r = Run(page, {});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GT(LinkPixels(), 20) << r.err;
    EXPECT_EQ(r.err.find("JsCtx::Execute failed"), std::string::npos) << r.err;
}

TEST_F(FormAndScriptTest, RunawayScriptsAreStoppedAndTheRestIsLaidOut)
{
    const struct {
        const char* name;
        const char* script;
        const char* said;   // on standard error
    } kCases[] = {
        {"endless loop", "while (true) {}", "JsCtx::Execute failed: the script ran longer than"},
        // What the loop made is garbage once it is stopped.
        {"allocation loop", "(function () { var made = []; while (true) made.push(new Array(100000).fill(1)); })()",
            "JsCtx::Execute failed: the script"},
        {"self-writing script", "function again() { document.write('<script>again()<\\/script>'); } again();",
            "document.write: dropped"},
        // The text alone (600 MB as UTF-16) outgrows the memory budget
        // before it reaches document.write, whatever the time budget says
        // meanwhile; it is garbage then.
        {"300 MB write", "document.write('x'.repeat(300 * 1024 * 1024));",
            "JsCtx::Execute failed: the script grew the browser past the 512 MiB"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string page = std::string("<script>") + c.script +
            "</script><p><a href=\"next.html\">the rest of the page after the script</a></p>"
            "<script>document.write('<a href=\"y.html\">a later script still runs</a>')</script>";
        VelnorRun r = Run(page, {});
        ASSERT_TRUE(r.finished) << r.err;
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // Both links, the page's and the later script's, are drawn.
        EXPECT_GT(LinkPixels(), 200) << r.err;
    }
}

namespace {

// The largest resident size any run of the browser made by this test
// process reached, in bytes.
long PeakOfRuns()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss * 1024L;
}

}   // namespace

TEST_F(FormAndScriptTest, ThePageScriptsShareOneBudget)
{
    const struct {
        const char* name;
        const char* script;   // %d: its number
        int scripts;
        size_t runs;          // how many of them run
        const char* stopped;  // each script stopped says so
        size_t stops;
        const char* off;
        // Memory is read from the process's resident size: what the
        // collector hands back of earlier runs while one is stopped can let
        // one or two more scripts start, each stopped at once.
        size_t slack;
    } kCases[] = {
        // Five stopped at 1 s each, then the page's 5 s are spent.
        {"endless scripts", "var turns%d = 0; while (true) turns%d++;", 30, 5, "the script ran longer than", 5,
            "Scripts are off for this page: they have run for the 5 s a page's scripts may take", 0},
        // 240 MiB each, in pieces of 8 MiB: the third reaches the page's 512 MiB.
        {"scripts keeping memory", "var kept%d = []; for (var i = 0; i < 30; i++) kept%d.push('abcd'.repeat(1 << 20) + i);",
            8, 3, "the script grew the browser past the 512 MiB its page's scripts may use", 1,
            "Scripts are off for this page: they hold more than the 512 MiB a page's scripts may use", 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string page = "<p>before</p>";
        for (int i = 0; i < c.scripts; i++) {
            char script[256];
            std::snprintf(script, sizeof script, c.script, i, i);
            page += std::string("<script>") + script + "</script>";
        }
        page += "<p><a href=\"next.html\">the rest of the page after the scripts</a></p>";
        // Each script that runs is traced on standard output.
        VelnorRun r = Run(page, {"--trace", "0x8000000"}, 10);
        ASSERT_TRUE(r.finished) << r.err;
        EXPECT_EQ(r.exitCode, 0) << "within the time-out\n" << r.err;
        const size_t stops = Count(r.err, c.stopped);
        EXPECT_GE(stops, c.stops) << r.err;
        EXPECT_LE(stops, c.stops + c.slack) << r.err;
        // Once on its own line, and once as the status bar's text.
        EXPECT_EQ(Count(r.err, "\n" + std::string(c.off)), 1u) << r.err;
        EXPECT_EQ(Count(r.err, "status: " + std::string(c.off)), 1u) << r.err;
        EXPECT_EQ(Count(r.out, ">> JsCtx::Execute code:"), c.runs + (stops - c.stops))
            << "none runs after the one stopped last";
        EXPECT_GT(LinkPixels(), 100) << r.err;
    }
    // The budget and the browser itself; eight times 240 MiB would be 1.9 GB.
    EXPECT_LT(PeakOfRuns(), 1L << 30);
}

TEST_F(FormAndScriptTest, TheTimeOutEndsTheRunWhateverIsStillComing)
{
    // A picture that trickles for a minute, and scripts that would run for
    // thirty seconds.
    server.Route("/slow.png", TestHttpResponse::Trickle(
        "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 60000\r\n\r\n\x89PNG", std::string(60000, 'x'),
        100, 100));
    std::string page = "<p><a href=\"next.html\">the page before its scripts</a><img src=\"/slow.png\" width=20 height=20></p>";
    for (int i = 0; i < 30; i++)
        page += "<script>while (true) {}</script>";
    QElapsedTimer clock;
    clock.start();
    VelnorRun r = Run(page, {}, 3);
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_LT(clock.elapsed(), 15000) << "not thirty seconds";
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(Count(r.err, "velnor: timed out after 3 s"), 1u) << r.err;
    EXPECT_EQ(Count(r.err, "\nScripts are off for this page: the run's time is up"), 1u) << r.err;
    // What had come is drawn.
    EXPECT_GT(LinkPixels(), 100) << r.err;
}

TEST_F(FormAndScriptTest, WindowOpensOnlyOnceForAClick)
{
    // The global target is the page script's; the click on the link opens
    // one window, refusing the local file and the second window.
    server.Route("/popup.html", TestHttpResponse::Length("<p>popup</p>"));
    const std::string page = "<script>var target = '/popup.html'; window.open(target);</script>"
                             "<a href=\"javascript:window.open('file:///etc/hostname'); window.open(target); "
                             "window.open(target)\">open the window</a>";
    VelnorRun r = Run(page, {"--click", "20,10"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("window.open: refused: windows open only for a click on a link"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("window.open: refused: a page from the network may not open the local file"),
        std::string::npos);
    EXPECT_NE(r.err.find("window.open: refused: one window per click"), std::string::npos);
    int popups = 0;
    for (const TestHttpRequest& q : server.Requests())
        popups += q.target == "/popup.html";
    EXPECT_EQ(popups, 1) << r.err;
}
