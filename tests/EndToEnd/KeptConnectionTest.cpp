// Kept-alive connections through the real binary: a server that sends more
// than was asked never makes a page show the wrong picture, and a form
// posted on a connection the server has just closed is sent again and
// acted on once.
#include "tests/EndToEnd/RenderFixture.h"
#include "tests/Support/TestHttpServer.h"
#include "tests/Support/TestPictures.h"

#include <atomic>
#include <string>

namespace {

using After = TestHttpResponse::After;

// Renders pages from a local test server to a picture file and judges the outcome by counting
// pixels of pure colours and by the requests the server recorded. One test sends surplus bytes
// after a complete answer, the other hangs up on a post. A run writes its picture to the same path
// as the one before, so it has to be read back before the next run.
class KeptConnectionTest : public RenderTest {
protected:
    ProcessRun Render(const std::string& url, const QStringList& extra = {})
    {
        QStringList args = {"--render", QString::fromStdString(dir + "/out.png"), "--size", "300x200"};
        return Velnor(args + extra + QStringList{QString::fromStdString(url)});
    }
    // Reads the file anew at each call; a missing or unreadable file gives a null image.
    QImage Shown() const { return QImage(QString::fromStdString(dir + "/out.png")); }
};

// The match is exact, alpha included, so a blended or scaled edge pixel would not count. The
// pictures are solid and sent as PNG, which loses nothing.
bool Red(QRgb c) { return c == qRgb(255, 0, 0); }
bool Green(QRgb c) { return c == qRgb(0, 255, 0); }
bool Blue(QRgb c) { return c == qRgb(0, 0, 255); }

}   // namespace

TEST_F(KeptConnectionTest, AnAnswerNobodyAskedForNeverBecomesAPicture)
{
    const std::string page = "<img src=\"a.png\" width=40 height=40><img src=\"b.png\" width=40 height=40>";
    // The length covers the page alone, so whatever follows it on the connection lies outside this
    // answer.
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
        + std::to_string(page.size()) + "\r\n\r\n" + page;
    const std::string red = EncodePicture(SolidPicture(40, 40, qRgb(255, 0, 0)), "PNG");
    // A complete, valid answer in itself: taken for the reply to a picture request, it would show
    // as red.
    const std::string extra = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
        + std::to_string(red.size()) + "\r\n\r\n" + red;
    const struct {
        const char* name;
        TestHttpResponse response;
    } kCases[] = {
        {"a red picture in the same segment as the page", TestHttpResponse::Raw(answer + extra, After::KeepOpen)},
        {"a red picture sent apart right after the page", TestHttpResponse::Trickle(answer, extra, extra.size(), 0)},
        {"the page twice", TestHttpResponse::Trickle(answer, answer, answer.size(), 0)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new server for each case starts the request count at zero.
        TestHttpServer server;
        server.Route("/page.html", c.response);
        server.Route("/a.png", TestHttpResponse::Length(EncodePicture(SolidPicture(40, 40, qRgb(0, 255, 0)), "PNG"),
            "image/png"));
        server.Route("/b.png", TestHttpResponse::Length(EncodePicture(SolidPicture(40, 40, qRgb(0, 0, 255)), "PNG"),
            "image/png"));
        // A settings folder of its own: nothing comes from the cache.
        config = dir + "/config-" + std::to_string(&c - kCases);
        ProcessRun r = Render(server.Url("/page.html"));
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
        QImage image = Shown();
        // The pictures are shown at their own size, so each colour fills exactly 40 * 40 = 1600
        // pixels.
        EXPECT_EQ(Count(image, Green), 40 * 40);
        EXPECT_EQ(Count(image, Blue), 40 * 40);
        EXPECT_EQ(Count(image, Red), 0);
        // The page and its two pictures, each asked for once: the surplus answer neither replaces
        // a request nor causes another.
        EXPECT_EQ(server.RequestCount(), 3u);
    }
}

TEST_F(KeptConnectionTest, APostOnAConnectionTheServerClosedIsSentAgainAndActedOnOnce)
{
    TestHttpServer server;
    std::atomic<int> posts{0};
    server.Route("/form.html", TestHttpResponse::Length("<form action=\"/send\" method=post>"
                                                        "<input type=hidden name=f value=1>"
                                                        "<input type=submit value=Send width=300 height=60></form>"));
    // The kept connection the form came on is closed as the post arrives,
    // before a byte of an answer: the server never acted on it.
    server.SetHandler([&posts](const TestHttpRequest& r) {
        // Hangs up on connection 1 alone; the same post on a later connection falls through to the
        // count and the answer.
        if (r.method == "POST" && r.connection == 1)
            return TestHttpResponse::HangUp();
        // Counted after the hang-up case, so the number stands for posts acted on. A further
        // repeat would make it 2.
        if (r.method == "POST")
            posts++;
        return TestHttpResponse::Length("<body bgcolor=\"#00ff00\"><p>sent</p></body>");
    });
    // The button is 300 by 60, so a click at 150,30 falls inside it.
    ProcessRun r = Render(server.Url("/form.html"), {"--click", "150,30"});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
    EXPECT_EQ(posts.load(), 1);
    std::vector<TestHttpRequest> seen = server.Requests();
    // The form, the post that was cut off and its repeat. The exact count also guards the indexing
    // below.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].connection, 1);
    EXPECT_EQ(seen[2].connection, 2);
    EXPECT_EQ(seen[2].method, "POST");
    // The repeat carries the whole body again; the submit button has no name and adds nothing to
    // it.
    EXPECT_EQ(seen[2].body, "f=1");
    // More than 30000 of the 60000 pixels must be green, which leaves room for the text.
    EXPECT_GT(Count(Shown(), Green), 300 * 200 / 2) << "the answer to the post is shown";
    EXPECT_EQ(r.err.find("Invalid HTTP header"), std::string::npos) << r.err;
}
