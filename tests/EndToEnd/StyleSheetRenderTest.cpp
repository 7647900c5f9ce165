// Pages drawn with their style sheets by the headless binary, and without
// them when the preference is off.

#include "tests/EndToEnd/RenderFixture.h"
#include "tests/Support/TestHttpServer.h"

namespace {

class StyleSheetRenderTest : public RenderTest {
protected:
    static std::function<bool(QRgb)> Is(QRgb colour)
    {
        return [colour](QRgb c) { return (c & 0xFFFFFF) == (colour & 0xFFFFFF); };
    }
    // Pure red text, a pure green block.
    static bool Red(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
};

constexpr QRgb kGreenBox = 0x00FF00;

}   // namespace

TEST_F(StyleSheetRenderTest, PropertyFamiliesDrawnAndTheirAbsenceWithThePreferenceOff)
{
    const struct {
        const char* name;
        const char* html;
        int redOn;      // red pixels with the sheets: 0 none, 1 some
        int greenOn;    // pixels of the green box
    } kCases[] = {
        {"colours", "<style>p { color: #ff0000; font-size: 30px }</style><p>Red words</p>", 1, 0},
        {"boxes", "<style>div { background-color: #00ff00 }</style><div>one<br>two</div><p>after</p>", 0, 1},
        {"hidden", "<style>.menu { display: none }</style><div class=menu><font color=#ff0000>Hidden</font></div>"
                   "<p>shown</p>", 0, 0},
        {"attribute", "<p style=\"color: rgb(255 0 0); font-weight: bold\">Red words</p>", 1, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // (Settings are kept between runs: each run says which it wants.)
        QImage on = Render(c.name, c.html, {"--pref", "_useStyleSheets=true"});
        QImage off = Render((std::string(c.name) + "_off").c_str(), c.html, {"--pref", "_useStyleSheets=false"});
        ASSERT_FALSE(on.isNull());
        ASSERT_FALSE(off.isNull());
        EXPECT_EQ(Count(on, Red) > 20, c.redOn == 1);
        EXPECT_EQ(Count(on, Is(kGreenBox)) > 200, c.greenOn == 1);
        // Off, the sheet is read by no one: the hidden text shows, nothing is
        // red or green.
        EXPECT_EQ(Count(off, Is(kGreenBox)), 0);
        EXPECT_EQ(Count(off, Red) > 20, std::string(c.name) == "hidden");
    }
}

TEST_F(StyleSheetRenderTest, MediaQueriesAnswerTheWindowsWidth)
{
    const char* html = "<style>p { color: #0000ff; font-size: 30px }"
                       "@media (min-width: 500px) { p { color: #ff0000 } }</style><p>Some words</p>";
    QImage narrow = Render("narrow", html, {}, "400x200");
    QImage wide = Render("wide", html, {}, "800x200");
    ASSERT_FALSE(narrow.isNull());
    ASSERT_FALSE(wide.isNull());
    EXPECT_EQ(Count(narrow, Red), 0);
    EXPECT_GT(Count(narrow, LinkBlue), 20);
    EXPECT_GT(Count(wide, Red), 20);
    EXPECT_EQ(Count(wide, LinkBlue), 0);
}

TEST_F(StyleSheetRenderTest, LinkedSheetAndItsImportComeThroughTheServer)
{
    TestHttpServer server;
    server.Route("/page.html", TestHttpResponse::Length("<html><head><link rel=\"stylesheet\" href=\"main.css\">"
                                                        "</head><body><p>Red words</p>"
                                                        "<div class=box>box</div></body></html>"));
    server.Route("/main.css", TestHttpResponse::Length("@import url(box.css); p { color: #ff0000; font-size: 30px }",
                                  "text/css"));
    server.Route("/box.css", TestHttpResponse::Length(".box { background: #00ff00 }", "text/css"));
    std::string png = dir + "/linked.png";
    ProcessRun r = Velnor({"--render", QString::fromStdString(png), "--size", "400x300",
        QString::fromStdString(server.Url("/page.html"))});
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
    QImage image(QString::fromStdString(png));
    EXPECT_GT(Count(image, Red), 20) << "the linked sheet";
    EXPECT_GT(Count(image, Is(kGreenBox)), 200) << "its import";
    int asked[2] = {};
    for (const TestHttpRequest& q : server.Requests()) {
        asked[0] += q.target == "/main.css";
        asked[1] += q.target == "/box.css";
    }
    EXPECT_EQ(asked[0], 1);
    EXPECT_EQ(asked[1], 1);
}

TEST_F(StyleSheetRenderTest, BoxesFloatsClippingAndLetterCaseReachThePicture)
{
    const QStringList sheets = {"--pref", "_useStyleSheets=true"};
    auto render = [&](const char* name, const std::string& html) { return Render(name, html, sheets); };
    // A float and the text beside it, not below it.
    QImage floated = render("float", "<div style=\"float: left; width: 100px; height: 100px; background: #00ff00\">"
                                     "</div><p style=\"margin: 0\">Words beside the float</p>");
    ASSERT_FALSE(floated.isNull());
    QRect green = Box(floated, Is(kGreenBox));
    EXPECT_EQ(green, QRect(8, 8, 100, 100));
    QRect words = Box(floated, Dark);
    EXPECT_GE(words.left(), green.right() + 1);
    EXPECT_LT(words.top(), green.bottom()) << "beside the float";
    // A box's width, padding and border: 200 + 2 x 10 + 2 x 5 wide.
    QImage bordered =
        render("border", "<div style=\"width: 200px; padding: 10px; border: 5px solid #ff0000\">x</div>");
    ASSERT_FALSE(bordered.isNull());
    EXPECT_EQ(Box(bordered, Red).width(), 230);
    // What lies wholly below a box that hides its overflow is not drawn.
    const char* clipped = "<div style=\"overflow: %s; height: 30px\"><div style=\"height: 40px\"></div>"
                          "<div style=\"height: 40px; background: #00ff00\"></div></div>";
    char html[256];
    std::snprintf(html, sizeof html, clipped, "hidden");
    EXPECT_EQ(Count(render("hidden", html), Is(kGreenBox)), 0);
    std::snprintf(html, sizeof html, clipped, "visible");
    EXPECT_GT(Count(render("visible", html), Is(kGreenBox)), 200);
    // text-transform draws the letters as written in that case would.
    QImage cased = render("cased", "<p style=\"text-transform: uppercase\">some words</p>");
    QImage written = render("written", "<p>SOME WORDS</p>");
    ASSERT_FALSE(cased.isNull());
    EXPECT_EQ(cased, written);
}
