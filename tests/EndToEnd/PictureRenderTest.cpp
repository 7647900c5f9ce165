// Pictures and head elements through the real binary against a local
// server, checked by pixels: given and own sizes, page colours, hidden
// title and style, the redirect and frame labels followed by a click, a
// page of 300 pictures, a picture bomb and a local file named by a remote
// page.
#include "tests/EndToEnd/RenderFixture.h"
#include "tests/Support/TestHttpServer.h"
#include "tests/Support/TestPictures.h"

#include <QRect>

namespace {

// Each Render starts a new browser process and leaves its result in last, so a test reads the
// messages of a run before it renders again. The picture comes back for checks by pixel.
class PictureRenderTest : public RenderTest {
protected:
    // Renders url at 800 x 600 into name; the picture, or a null one.
    QImage Render(const std::string& url, const char* name, QStringList extra = {})
    {
        std::string png = dir + "/" + name;
        QStringList args = {"--render", QString::fromStdString(png), "--timeout", "60"};
        args += extra;
        args << QString::fromStdString(url);
        // The process gets 90 seconds, more than the 60 the browser is told, so that a slow page
        // ends by the browser's own limit and still leaves a picture and messages.
        last = Velnor(args, 90000);
        // EXPECT and not ASSERT, which can't be used in a function that returns a value. After a
        // failure the picture may be null, hence the isNull check in the callers.
        EXPECT_TRUE(last.finished);
        EXPECT_EQ(last.exitCode, 0) << last.err;
        return QImage(QString::fromStdString(png));
    }
    static std::function<bool(QRgb)> Is(QRgb colour)
    {
        // The mask drops the alpha byte, so that an opaque pixel 0xFFFF00FF matches kMagenta,
        // 0xFF00FF.
        return [colour](QRgb c) { return (c & 0xFFFFFF) == (colour & 0xFFFFFF); };
    }
    static TestHttpResponse Png(const QImage& image) { return TestHttpResponse::Length(EncodePicture(image, "PNG"), "image/png"); }
    int Asked(const TestHttpServer& server, const std::string& prefix)
    {
        int n = 0;
        // rfind from position 0 can match only at the start, which makes it a prefix test.
        // Repeated requests count each time.
        for (const TestHttpRequest& q : server.Requests())
            n += q.target.rfind(prefix, 0) == 0;
        return n;
    }

    ProcessRun last;
};

constexpr QRgb kMagenta = 0xFF00FF;
constexpr QRgb kGreen = 0x00FF00;

}   // namespace

TEST_F(PictureRenderTest, PicturesAtTheirSizesOnTheBodyColour)
{
    TestHttpServer server;
    // A 10 x 10 picture asked for at 40 x 30, and a 30 x 20 one without sizes,
    // which gets its own size when the page is laid out again.
    server.Route("/quadrants.png", Png(QuadrantPicture(10, 10)));
    server.Route("/own.png", Png(SolidPicture(30, 20, 0xFFFF00FF)));
    server.Route("/page.html",
        TestHttpResponse::Length("<html><head><title>Title words</title><style>p { color: black }</style></head>"
                                 "<body bgcolor=\"#00ff00\"><img src=\"quadrants.png\" width=\"40\" height=\"30\">"
                                 "<img src=\"own.png\"></body></html>"));
    QImage image = Render(server.Url("/page.html"), "sizes.png");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(799, 599) & 0xFFFFFF, kGreen) << "the body colour paints the page";
    EXPECT_EQ(Count(image, Dark), 0) << "neither the title nor the style sheet is drawn";

    QRect own = Box(image, Is(kMagenta));
    EXPECT_EQ(own.size(), QSize(30, 20));
    // The quadrants: red, blue on top, green, white below.
    QRect red = Box(image, Is(0xFF0000));
    ASSERT_FALSE(red.isEmpty());
    QRect picture(red.topLeft(), QSize(40, 30));
    auto at = [&](int dx, int dy) { return image.pixel(picture.x() + dx, picture.y() + dy) & 0xFFFFFF; };
    EXPECT_EQ(at(5, 5), 0xFF0000u);
    EXPECT_EQ(at(34, 5), 0x0000FFu);
    EXPECT_EQ(at(5, 24), 0x00FF00u);
    EXPECT_EQ(at(34, 24), 0xFFFFFFu);
    EXPECT_EQ(at(39, 29), 0xFFFFFFu);
    EXPECT_EQ(at(40, 5), kGreen) << "40 wide";
    EXPECT_EQ(at(39, 30), kGreen) << "30 high";
    EXPECT_EQ(own.left(), picture.right() + 1) << "the second picture follows the first on its line";
    EXPECT_EQ(own.bottom(), picture.bottom()) << "both stand on the line's baseline";
    EXPECT_EQ(Asked(server, "/quadrants.png") + Asked(server, "/own.png"), 2) << "each fetched once";
}

TEST_F(PictureRenderTest, RedirectAndFrameLabelsLoadTheirTargetsOnlyWhenClicked)
{
    TestHttpServer server;
    // The magenta body marks the target, so a single corner pixel tells which page is shown.
    server.Route("/target.html", TestHttpResponse::Length("<body bgcolor=\"#ff00ff\"><p>arrived</p></body>"));
    server.Route("/notice.html",
        TestHttpResponse::Length("<html><head><meta http-equiv=\"refresh\" content=\"0; URL=target.html\"></head>"
                                 "<body bgcolor=\"#00ff00\"><p>moved</p></body></html>"));
    server.Route("/frames.html",
        TestHttpResponse::Length("<html><frameset><frame src=\"target.html\" name=\"main\"></frameset></html>"));
    for (const char* page : {"/notice.html", "/frames.html"}) {
        SCOPED_TRACE(page);
        QImage before = Render(server.Url(page), "before.png");
        ASSERT_FALSE(before.isNull());
        EXPECT_GT(Count(before, LinkBlue), 20) << "the label is a link";
        // The frame page sets no colour of its own, so the check for both pages is that the corner
        // is not magenta. With a delay of 0 a refresh followed by itself would show here.
        EXPECT_NE(before.pixel(799, 599) & 0xFFFFFF, kMagenta) << "a refresh never happens by itself";
        QImage after = Render(server.Url(page), "after.png", {"--click", "20,12"});
        ASSERT_FALSE(after.isNull());
        EXPECT_EQ(after.pixel(799, 599) & 0xFFFFFF, kMagenta) << "the click loads the target";
    }
}

TEST_F(PictureRenderTest, ThreeHundredPicturesAreAllFetchedAndDrawn)
{
    TestHttpServer server;
    // The page has its own route below; the pictures come from this handler. Their relative names
    // resolve against /many/index.html, so p7.png is asked for as /many/p7.png.
    server.SetHandler([](const TestHttpRequest& q) {
        if (q.target.rfind("/many/p", 0) == 0)
            return Png(SolidPicture(8, 8, 0xFFFF00FF));
        return TestHttpResponse::NotFound("no");
    });
    std::string html = "<html><body>";
    // Every picture has a name of its own, so none can be served from an earlier one and the
    // server must see 300 requests.
    for (int i = 0; i < 300; i++)
        html += "<img src=\"p" + std::to_string(i) + ".png\">";
    html += "</body></html>";
    server.Route("/many/index.html", TestHttpResponse::Length(html));
    QImage image = Render(server.Url("/many/index.html"), "many.png");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(Asked(server, "/many/p"), 300);
    // Each picture covers 8 x 8 = 64 pixels, 19200 in all. The exact count fails if one is
    // missing, scaled, overlapped or cut off.
    EXPECT_EQ(Count(image, Is(kMagenta)), 300 * 64);
}

TEST_F(PictureRenderTest, PictureBombAndLocalFileOfARemotePageAreRefused)
{
    // The local file is a valid picture in a colour used nowhere else on the page: had it been
    // read, magenta pixels would show it.
    std::string local = WriteTestFile(dir, "local.png", EncodePicture(SolidPicture(20, 20, 0xFFFF00FF), "PNG"));
    TestHttpServer server;
    // 20000 x 20000 is 400 million pixels, about 1.6 GB at four bytes each, declared by a very
    // small answer.
    server.Route("/bomb.png", TestHttpResponse::Length(PngHeaderOnly(20000, 20000), "image/png"));
    server.Route("/bomb.html",
        TestHttpResponse::Length("<html><body><p><img src=\"bomb.png\"> <img src=\"file://" + local
            + "\" width=\"20\" height=\"20\"> text after the pictures</p></body></html>"));
    QImage image = Render(server.Url("/bomb.html"), "bomb.png");
    ASSERT_FALSE(image.isNull());
    // Render has already checked for exit code 0, so these messages come from a run that refused
    // both pictures and still succeeded.
    EXPECT_NE(last.err.find("declared size 20000x20000 is too large"), std::string::npos) << last.err;
    EXPECT_NE(last.err.find("LoadImage : could not create image from data"), std::string::npos);
    EXPECT_NE(last.err.find("IMG_DocElem: a remote page may not read the local file file://" + local), std::string::npos);
    EXPECT_EQ(Count(image, Is(kMagenta)), 0) << "the local file is not shown";
    EXPECT_GT(Count(image, Dark), 50) << "the page goes on after the pictures";
}

TEST_F(PictureRenderTest, DataUrlsHoldPicturesAndPages)
{
    QByteArray png = QByteArray::fromStdString(EncodePicture(SolidPicture(30, 20, 0xFFFF00FF), "PNG"));
    std::string picture = "data:image/png;base64," + png.toBase64().toStdString();
    // Percent-encoded markup, as a page writes it in a link.
    std::string page = "data:text/html;charset=utf-8,%3Cbody%20bgcolor=%23ff00ff%3E%3Cp%3Eshown%3C/p%3E";
    TestHttpServer server;
    server.Route("/data.html",
        TestHttpResponse::Length("<p><img src=\"" + picture + "\"></p><p><a href=\"" + picture
            + "\">the picture</a></p><p><a href=\"" + page + "\">a page</a></p>"));
    const struct {
        const char* name;
        QStringList extra;
        QSize magenta;   // the box of magenta pixels
    } kCases[] = {
        {"in the page", {}, QSize(30, 20)},
        {"the picture followed", {"--click", "20,34"}, QSize(30, 20)},
        {"the page followed", {"--click", "20,53"}, QSize(800, 600)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The links' places in the built-in layout.
        QImage image = Render(server.Url("/data.html"), "data.png", c.extra + QStringList{"--pref", "_useStyleSheets=false"});
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(Box(image, Is(kMagenta)).size(), c.magenta);
        // Read from the location itself: nothing more is asked of the server
        // and no base64 reaches the placeholder's text.
        EXPECT_EQ(size_t(Asked(server, "/data.html")), server.RequestCount());
        EXPECT_EQ(last.err.find("got work : url data:"), std::string::npos) << last.err.substr(0, 2000);
    }
}

TEST_F(PictureRenderTest, SvgPicturesInThePageAndFromFiles)
{
    // A magenta rectangle filling the left half of each picture; text in
    // the inline one never reaches the page as words.
    const std::string rect = "<rect width=\"30\" height=\"20\" fill=\"#ff00ff\"/>";
    TestHttpServer server;
    server.Route("/file.svg",
        TestHttpResponse::Length("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\" "
                                 "height=\"20\">" + rect + "</svg>",
            "image/svg+xml"));
    const struct {
        const char* name;
        std::string body;
    } kCases[] = {
        {"inline", "<p><svg width=\"60\" height=\"20\">" + rect
                + "<text x=\"35\" y=\"15\" fill=\"#00ff00\">WORDS WORDS WORDS WORDS</text></svg></p>"},
        {"file", "<p><img src=\"file.svg\"></p>"},
        {"file as the page", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string url = server.Url("/file.svg");
        if (!c.body.empty()) {
            server.Route(std::string("/") + c.name + ".html", TestHttpResponse::Length(c.body));
            url = server.Url((std::string("/") + c.name + ".html").c_str());
        }
        QImage image = Render(url, "svg.png");
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(Box(image, Is(kMagenta)).size(), QSize(30, 20));
        // The picture alone stands on the dark background; a page has no
        // dark pixels but text would make.
        if (c.body.empty())
            EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0x202020u);
        else
            EXPECT_EQ(Count(image, Dark), 0) << "no text of the page";
    }
}
