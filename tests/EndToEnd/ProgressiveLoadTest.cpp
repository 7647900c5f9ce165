// The real binary against pages that arrive slowly: what came is drawn
// while the rest is on its way, the whole page ends drawn as if read at
// once, a body that keeps coming is never cut, the status bar follows the
// load, and many pictures load within the run's time.
#include "Engine/Loading/PageArrival.h"
#include "tests/EndToEnd/RenderFixture.h"
#include "tests/Support/TestHttpServer.h"
#include "tests/Support/TestPictures.h"
#include "tests/Support/TextCount.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <string>

namespace {

class ProgressiveLoadTest : public RenderTest {
protected:
    QImage Picture(const char* name) { return QImage(QString::fromStdString(dir + "/" + name)); }
    QString Out(const char* name) { return QString::fromStdString(dir + "/" + name); }
};

std::string Paragraphs(const char* words, int count)
{
    std::string html;
    for (int i = 0; i < count; i++)
        html += std::string("<p>") + words + " " + std::to_string(i) + "</p>";
    return html;
}

}   // namespace

TEST_F(ProgressiveLoadTest, APageIsDrawnAsItArrivesAndEndsAsIfReadAtOnce)
{
    // The first part fills the top of the view and ends with a script
    // that writes; the rest, with the fragment's target, comes three
    // seconds later.
    const std::string part = "<html><head><title>Arriving</title></head><body><h1>The first part</h1>"
        + Paragraphs("Words of the first part", 2) + "<script>document.write('<p>Written by a script</p>')</script>";
    const std::string rest = "<h1 id=\"later\">The second part</h1>" + Paragraphs("Words further down", 30)
        + "</body></html>";
    const std::string page = part + rest;
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
        + std::to_string(page.size()) + "\r\n\r\n";
    TestHttpServer server;
    TestHttpResponse stalled = TestHttpResponse::Raw(head + page, TestHttpResponse::After::KeepOpen);
    stalled.delayMs = 400;   // the server thinks before it answers
    stalled.trickleFrom = head.size() + part.size();
    stalled.pieceBytes = rest.size();
    stalled.pieceMs = 3000;
    server.Route("/stalled.html", stalled);
    server.Route("/whole.html", TestHttpResponse::Length(page));

    for (const char* fragment : {"", "#later"}) {
        SCOPED_TRACE(*fragment ? fragment : "no fragment");
        ProcessRun r = Velnor({"--render", Out("final.png"), "--size", "400x300", "--shot-at", "1500",
            Out("during.png"), "--shot-at", "2500", Out("later.png"),
            QString::fromStdString(server.Url("/stalled.html") + fragment)});
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        ProcessRun once = Velnor({"--render", Out("whole.png"), "--size", "400x300",
            QString::fromStdString(server.Url("/whole.html") + fragment)});
        ASSERT_EQ(once.exitCode, 0) << once.err;

        // During the stall the first part is drawn at the top (the
        // fragment's target has not come yet), as the whole page draws it.
        const QImage during = Picture("during.png");
        const QImage final = Picture("final.png");
        ASSERT_FALSE(during.isNull());
        std::vector<int> rows = DarkRows(during, 1);
        ASSERT_FALSE(rows.empty()) << "the first part is drawn";
        EXPECT_LT(rows.back(), 150) << "and only the first part";
        EXPECT_EQ(Picture("later.png"), during) << "nothing more came";
        if (!*fragment) {
            for (int y = 0; y <= rows.back(); y++)
                for (int x = 0; x < during.width(); x++)
                    ASSERT_EQ(during.pixel(x, y), final.pixel(x, y)) << x << "," << y;
        }
        // The page drawn in pieces ends as the page read at once.
        EXPECT_FALSE(final.isNull());
        EXPECT_EQ(final, Picture("whole.png"));
        EXPECT_GT(DarkRows(final, 1).back(), 250);

        // The status bar's texts, in order.
        const std::string texts[] = {"status: Waiting for 127.0.0.1\u2026\n", "status: Receiving: ",
            "status: Done in "};
        size_t at = 0;
        for (const std::string& t : texts) {
            size_t found = r.err.find(t, at);
            ASSERT_NE(found, std::string::npos) << t << " after " << at << "\n" << r.err;
            at = found + t.size();
        }
        EXPECT_NE(r.err.find(" of " + ByteCountText(int64_t(page.size())) + "\n"), std::string::npos)
            << "the length announced" << r.err;
    }
}

TEST_F(ProgressiveLoadTest, ABodyThatKeepsComingIsNeverCut)
{
    // One byte every 200 ms for 20 s: every wait is far shorter than the
    // time-out, so the page comes whole within the run's time.
    std::string body = "<p>" + std::string(89, 'w') + " end</p>";   // 100 bytes
    TestHttpServer server;
    server.Route("/slow.html", TestHttpResponse::Trickle("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
        "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n", body, 1, 200));
    QElapsedTimer t;
    t.start();
    ProcessRun r = Velnor({"--render", Out("slow.png"), "--size", "400x100", "--timeout", "60",
        QString::fromStdString(server.Url("/slow.html"))}, 70000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GE(t.elapsed(), 19000);
    EXPECT_EQ(r.err.find("Incomplete"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("status: Done in "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" bytes of 100 bytes\n"), std::string::npos) << r.err;
}

TEST_F(ProgressiveLoadTest, ThreeThousandPicturesLoadWithinTheTimeOut)
{
    // Each picture that arrives asks for a layout: they are made together,
    // so the page's layouts do not grow with the square of its pictures.
    const std::string png = EncodePicture(SolidPicture(4, 4, qRgb(200, 0, 0)), "PNG");
    std::string page = "<html><body>";
    for (int i = 0; i < 3000; i++)
        page += "<img src=\"/p/" + std::to_string(i) + ".png\">";
    page += "</body></html>";
    TestHttpServer server(120000);
    server.SetHandler([&](const TestHttpRequest& q) {
        return q.target == "/pictures.html" ? TestHttpResponse::Length(page) : TestHttpResponse::Length(png, "image/png");
    });
    QElapsedTimer t;
    t.start();
    ProcessRun r = Velnor({"--render", Out("pictures.png"), "--size", "400x300", "--timeout", "10",
        QString::fromStdString(server.Url("/pictures.html"))}, 60000);
    RecordProperty("milliseconds", int(t.elapsed()));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 3000);
    EXPECT_GE(server.RequestCount(), 3001u);
    EXPECT_NE(r.err.find("status: Pictures: "), std::string::npos);
    EXPECT_NE(r.err.find("status: Done in "), std::string::npos);
    QImage shown = Picture("pictures.png");
    EXPECT_GT(Count(shown, [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 50; }), 1000) << "the pictures drawn";
}
