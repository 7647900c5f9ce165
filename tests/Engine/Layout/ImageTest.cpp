// Pictures on a page: sizes and placeholders, the ALT text, pictures that
// arrive later, failures that stay failures, the local-file rule for remote
// pages, and the budget of a page's decoded pictures.
#include "Engine/Layout/IMG_DocElem.h"

#include "Engine/Layout/Constraint.h"
#include "Prefs/Model/Pref.h"
#include "tests/Engine/Layout/PictureTestSupport.h"

#include <algorithm>

namespace {

// Lays out small pages holding IMG elements, then compares the elements' sizes and the frame's
// recorded drawing calls with expected values. Pictures reach a page by being served under a URL
// before the page is built; Settle then lets them arrive and be formatted, and Draw produces the
// calls to compare. The tests share the global cache, so the fixture empties it after each one.
// The last test leaves pages out and asks PagePictures for pictures directly, to see its budget at
// work.
class ImageTest : public ::testing::Test {
protected:
    // The same URLs come back in several tests: pic.png has to be absent for the file name to be
    // drawn in one and present in another. Without this, what a test served would change the
    // outcome of the next.
    void TearDown() override { Cache::cache.ClearAll(); }

    // Builds the log line expected for a call, with dx and dy counted from the element's corner,
    // so that the cases needn't know where the page puts the element.
    static std::string At(const DocElem* e, const char* call, int dx, int dy, int w, int h)
    {
        return std::string(call) + " " + std::to_string(e->x + dx) + " " + std::to_string(e->y + dy) + " "
            + std::to_string(w) + " " + std::to_string(h);
    }
    static int Count(const std::vector<std::string>& log, const std::string& prefix)
    {
        // rfind with position 0 can match only at the start of the line, which makes this a test
        // for the prefix.
        return int(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
};

}   // namespace

TEST_F(ImageTest, SizesAndPlaceholders)
{
    // No picture arrives: every box keeps its placeholder.
    const struct {
        // The outer size is the box plus border and spacing on both sides. For hspace=4 vspace=2
        // around 10 by 10 that is 10 + 2*4 = 18 by 10 + 2*2 = 14, with the box at 4, 2. A link
        // brings a border of 1 unless BORDER says otherwise. The spacing of 5000000 is held at
        // 1000 a side, hence 2010.
        const char* html;
        int w, h;
        int boxX, boxY, boxW, boxH;   // the placeholder inside the element
        // One for each pixel of border, but only inside a link: the last case has a border of 1
        // that takes room and draws no outline.
        int outlines;                 // one-pixel link outlines
    } kCases[] = {
        {"<img>", 15, 15, 0, 0, 15, 15, 0},
        {"<a href=x.html><img></a>", 17, 17, 1, 1, 15, 15, 1},
        {"<a href=x.html><img border=0></a>", 15, 15, 0, 0, 15, 15, 0},
        {"<a href=x.html><img border=3 width=10 height=10></a>", 16, 16, 3, 3, 10, 10, 3},
        {"<img width=40 height=30>", 40, 30, 0, 0, 40, 30, 0},
        {"<img width=20>", 20, 15, 0, 0, 20, 15, 0},
        {"<img hspace=4 vspace=2 width=10 height=10>", 18, 14, 4, 2, 10, 10, 0},
        // Negative values are ignored; huge ones are held.
        {"<img width=-5 height=-7 hspace=-3>", 15, 15, 0, 0, 15, 15, 0},
        {"<img width=100000 height=100000>", 10000, 10000, 0, 0, 10000, 10000, 0},
        {"<img width=10 height=10 hspace=5000000>", 2010, 10, 1000, 0, 10, 10, 0},
        // Without a value an integer attribute counts as 1.
        {"<img border width=10 height=10>", 12, 12, 1, 1, 10, 10, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        PicturePage page(c.html);
        auto* img = page.Elem<IMG_DocElem>("IMG");
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->w, c.w);
        EXPECT_EQ(img->h, c.h);
        EXPECT_EQ(img->minWidth, c.w);
        std::vector<std::string> log = page.Draw();
        // The whole list is compared, so a second placeholder would fail the case as much as a
        // misplaced one.
        EXPECT_EQ(page.frame.Calls("DrawBadImg"),
            std::vector<std::string>{At(img, "DrawBadImg", c.boxX, c.boxY, c.boxW, c.boxH)});
        EXPECT_EQ(Count(log, "DrawRect"), c.outlines);
        if (c.outlines > 0) {
            // The first outline runs along the outer edge of the element, border included.
            EXPECT_EQ(page.frame.Calls("DrawRect")[0], At(img, "DrawRect", 0, 0, c.w, c.h) + " 1");
        }
    }
}

TEST_F(ImageTest, PercentageWidthFollowsTheBand)
{
    PicturePage page("<img width=50% height=10>", "http://pictures.test/page.html", 400);
    auto* img = page.Elem<IMG_DocElem>("IMG");
    ASSERT_NE(img, nullptr);
    // Half of the frame's 400 pixels. The same element is looked at again after the resize, where
    // half of 300 gives 150, so the percentage has to survive the first formatting and not be
    // replaced by its result.
    EXPECT_EQ(img->reqW, 200);
    EXPECT_EQ(img->w, 200);
    page.frame.Resize(300, 400);
    page.Format();
    EXPECT_EQ(img->w, 150) << "a narrower window gives a narrower picture";
}

TEST_F(ImageTest, AltTextAndFileName)
{
    const struct {
        const char* html;
        // The fake frame's characters are 7 pixels wide: "ok" takes 14 and fits in 40, while the
        // 18 characters of "wider than the box" take 126 and are left out altogether, not cut. An
        // empty ALT is an answer too: the file name doesn't replace it.
        const char* drawn;   // the text drawn in the box, or null
    } kCases[] = {
        {"<img src=\"a/b/pic.png\" width=100 height=20>", "pic.png"},
        {"<img src=\"pic.png\" width=100 height=20>", "pic.png"},
        {"<img src=\"pic.png\">", nullptr},   // 49 pixels of text in a 15-pixel box
        {"<img alt=\"ok\" width=40 height=20>", "ok"},
        {"<img alt=\"wider than the box\" width=40 height=20>", nullptr},
        {"<img alt=\"\" src=\"a/b.png\" width=100 height=20>", nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        PicturePage page(c.html);
        auto* img = page.Elem<IMG_DocElem>("IMG");
        ASSERT_NE(img, nullptr);
        page.Draw();
        std::vector<std::string> text = page.frame.Calls("DrawString");
        if (c.drawn == nullptr) {
            // The message is evaluated only when the check fails, so text[0] is not touched while
            // the list is empty.
            EXPECT_TRUE(text.empty()) << text[0];
        } else {
            std::string want = "DrawString " + std::to_string(img->x + 1) + " " + std::to_string(img->y + 17) + " 0 " + c.drawn;
            EXPECT_EQ(text, std::vector<std::string>{want});
        }
    }
}

// A picture that will not be shown and has no size of its own grows to hold
// its ALT text whole ("two words": 63 by 16 pixels, and a pixel around);
// one still on its way, one with a size, or a file name keep their box.
TEST_F(ImageTest, FailedPictureWithoutSizeShowsItsAltTextWhole)
{
    // The type and the first bytes announce a GIF, so the failure comes from decoding and not from
    // the type check.
    PicturePage::Serve("http://pictures.test/garbage.png", "GIF89a garbage", "image/gif");
    const struct {
        const char* html;
        // In a link the border adds a pixel on each side to the 65 by 18, giving 67 by 20. A width
        // or height given alone leaves the other side at the placeholder's 15.
        int w, h;
        bool drawn;
    } kCases[] = {
        {"<img alt=\"two words\">", 65, 18, true},
        {"<img src=\"garbage.png\" alt=\"two words\">", 65, 18, true},
        {"<a href=x.html><img src=\"garbage.png\" alt=\"two words\"></a>", 67, 20, true},
        {"<img src=\"on-its-way.png\" alt=\"two words\">", 15, 15, false},
        {"<img src=\"garbage.png\" alt=\"two words\" width=20>", 20, 15, false},
        {"<img src=\"garbage.png\" alt=\"two words\" height=10>", 15, 10, false},
        {"<img src=\"garbage.png\">", 15, 15, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        PicturePage page(c.html);
        // The failure has to be known and the page formatted again before the box can grow.
        // on-its-way.png is never served, so even now it is still awaited.
        page.Settle();
        auto* img = page.Elem<IMG_DocElem>("IMG");
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->w, c.w);
        EXPECT_EQ(img->h, c.h);
        page.Draw();
        EXPECT_EQ(page.frame.Calls("DrawString").size(), c.drawn ? 1u : 0u);
    }
}

TEST_F(ImageTest, ImagesOffAskForNothing)
{
    // The picture is served all the same, so a missing bitmap can only come from the preference.
    // The old value is put back right after the page is built, before the first ASSERT that could
    // leave the test early and let the setting leak into others.
    bool saved = Pref::Default.ShowImages();
    Pref::Default.SetShowImages(false);
    PicturePage::ServePicture("http://pictures.test/off.png", SolidPicture(10, 10, 0xFFFF0000));
    PicturePage page("<img src=\"off.png\" width=60 height=20>");
    Pref::Default.SetShowImages(saved);
    auto* img = page.Elem<IMG_DocElem>("IMG");
    ASSERT_NE(img, nullptr);
    // Without a URL there is nothing that Settle could bring in later, even with the preference
    // back at its old value.
    EXPECT_EQ(img->url, nullptr);
    page.Settle();
    EXPECT_EQ(img->bitmap, nullptr);
    page.Draw();
    EXPECT_EQ(page.frame.Calls("DrawString").size(), 1u) << "the file name stands in";
    EXPECT_TRUE(page.frame.Calls("DrawImg").empty());
}

TEST_F(ImageTest, PictureGetsItsSizeAtTheNextFormatting)
{
    PicturePage::ServePicture("http://pictures.test/pic.png", QuadrantPicture(10, 10));
    PicturePage page("<img src=\"pic.png\"> <img src=\"pic.png\" width=40 height=30> <img src=\"/pic.png\" width=20>"
                     " <a href=\"x.html\"><img src=\"pic.png\"></a>");
    page.Settle();
    auto* own = page.Elem<IMG_DocElem>("IMG", 0);
    auto* given = page.Elem<IMG_DocElem>("IMG", 1);
    auto* wide = page.Elem<IMG_DocElem>("IMG", 2);
    auto* linked = page.Elem<IMG_DocElem>("IMG", 3);
    // Finding the fourth IMG means that the three before it exist, so one check covers all four
    // pointers.
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(own->w, 10);
    EXPECT_EQ(own->h, 10);
    EXPECT_EQ(given->w, 40);
    EXPECT_EQ(given->h, 30);
    EXPECT_EQ(wide->w, 20);
    EXPECT_EQ(wide->h, 20) << "one side given: the picture keeps its proportions";
    // The picture's 10 pixels and the link's border of 1 on both sides.
    EXPECT_EQ(linked->w, 12);
    // One picture, decoded once for all four.
    EXPECT_EQ(page.frame.GetDocument().PicturesIfAny()->Used(), 10 * 10 * 4);
    EXPECT_EQ(own->bitmap, given->bitmap);

    std::vector<std::string> log = page.Draw();
    std::vector<std::string> drawn = page.frame.Calls("DrawImg");
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    EXPECT_EQ(drawn, (std::vector<std::string>{At(own, "DrawImg", 0, 0, 10, 10) + " bitmap",
                         At(given, "DrawImg", 0, 0, 40, 30) + " bitmap", At(wide, "DrawImg", 0, 0, 20, 20) + " bitmap",
                         At(linked, "DrawImg", 1, 1, 10, 10) + " bitmap"}));
    EXPECT_TRUE(page.frame.Calls("DrawBadImg").empty());
    EXPECT_EQ(page.frame.Calls("DrawRect").size(), 1u);
    // A refresh pass draws again only what has changed.
    page.Draw(true);
    EXPECT_TRUE(page.frame.Calls("DrawImg").empty());
    page.Settle();
    // Settling again must not decode the picture a second time: the use stays at 400 bytes.
    EXPECT_EQ(page.frame.GetDocument().PicturesIfAny()->Used(), 10 * 10 * 4);
}

TEST_F(ImageTest, FailuresAreFinalAndEmptyDataWaitsForTheNextFormatting)
{
    PicturePage::Serve("http://pictures.test/page-as-picture.png", "<html>not a picture</html>", "text/html");
    PicturePage::Serve("http://pictures.test/garbage.png", "GIF89a garbage", "image/gif");
    PicturePage::Serve("http://pictures.test/empty.png", "", "image/png", false);
    const struct {
        const char* src;
        const char* said;
        // A final failure is reported once and not tried again. Empty data is reported on
        // attaching and at each of the three formattings, 1 + 3 = 4, and the drawing passes add
        // nothing.
        int times;   // after attaching, three formattings and six drawing passes
        bool failed;
    } kCases[] = {
        {"page-as-picture.png", "IMG_DocElem::LoadImage : wrong mimetype = text/html\n", 1, true},
        {"garbage.png", "LoadImage : could not create image from data\n", 1, true},
        {"empty.png", "ERROR IMG_DocElem::LoadImage: url empty.png downloaded but no data\n", 4, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.src);
        PicturePage page(std::string("<img src=\"") + c.src + "\">");
        for (int i = 0; i < 2; i++) {
            page.Settle();
            page.Draw();
            page.Draw(true);
            // The last pass is a full one, so the log checked below holds the placeholder; a
            // refresh pass would leave out what hasn't changed.
            page.Draw();
        }
        auto* img = page.Elem<IMG_DocElem>("IMG");
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(page.Said(c.said), c.times) << page.err;
        EXPECT_EQ(img->failed, c.failed);
        EXPECT_EQ(img->bitmap, nullptr);
        EXPECT_EQ(page.frame.Calls("DrawBadImg").size(), 1u) << "the placeholder stays";
    }
}

TEST_F(ImageTest, RemotePageNeverReadsLocalFiles)
{
    std::string dir = MakeTempDir("velnor-local-picture");
    ASSERT_FALSE(dir.empty());
    ScopedRemove cleanup{dir};
    // The file exists and holds a valid picture, so a refusal can't be mistaken for a failed read.
    std::string file = "file://" + WriteTestFile(dir, "local.png", EncodePicture(SolidPicture(4, 4, 0xFFFF0000), "PNG"));
    std::string html = "<img src=\"" + file + "\"><link rel=\"shortcut icon\" href=\"" + file + "\">";
    // The remote pages come before the local one, because the local page asks the cache for the
    // file and the state would no longer be -1.
    for (const char* pageUrl : {"http://remote.test/page.html", "https://remote.test/page.html"}) {
        SCOPED_TRACE(pageUrl);
        PicturePage page(html, pageUrl);
        EXPECT_EQ(page.Said("IMG_DocElem: a remote page may not read the local file " + file + "\n"), 1) << page.err;
        EXPECT_EQ(page.Said("LINK_DocElem: a remote page may not read the local file " + file + "\n"), 1) << page.err;
        EXPECT_EQ(Cache::cache.StateOf(file.c_str()), -1) << "never asked for";
        auto* img = page.Elem<IMG_DocElem>("IMG");
        ASSERT_NE(img, nullptr);
        EXPECT_TRUE(img->failed);
    }
    // A local page may show it.
    PicturePage local(html, ("file://" + dir + "/page.html").c_str());
    EXPECT_EQ(local.Said("may not read the local file"), 0) << local.err;
    EXPECT_NE(Cache::cache.StateOf(file.c_str()), -1);
}

TEST_F(ImageTest, PicturesOfAPageStayWithinTheirBudget)
{
    // A budget of three 10 x 10 pictures (400 bytes each).
    PagePictures pictures(nullptr, 1200);
    std::vector<std::shared_ptr<PagePictures::Picture>> kept;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; i++) {
        std::string url = "http://pictures.test/budget" + std::to_string(i) + ".png";
        PicturePage::ServePicture(url, SolidPicture(10, 10, 0xFF0000FF));
        Url u(url.c_str(), nullptr, true, false);
        // The pointers are kept so that each picture can be asked for its state after the loop.
        kept.push_back(pictures.Request(url.c_str(), u.GetIfAvail()));
        BitmapDecoder::WaitIdle();   // in order, so the first three fit
    }
    int ready = 0;
    for (auto& p : kept)
        ready += p->Update() == PagePictures::Picture::kReady;
    std::string said = testing::internal::GetCapturedStderr();
    // Three pictures of 400 bytes use the 1200 exactly, so a budget may be filled to its last
    // byte; the fourth would bring the sum to 1600.
    EXPECT_EQ(ready, 3);
    EXPECT_EQ(kept[3]->Update(), PagePictures::Picture::kRefused);
    EXPECT_EQ(kept[3]->Bitmap(), nullptr);
    EXPECT_EQ(pictures.Used(), 1200);
    EXPECT_NE(said.find("PagePictures: http://pictures.test/budget3.png is not shown: the page's pictures would need more"),
        std::string::npos)
        << said;
    // Refused pictures must not stay counted as being decoded.
    EXPECT_EQ(pictures.Decoding(), 0);
    // The same URL again is the same picture, not a second decode.
    EXPECT_EQ(pictures.Request("http://pictures.test/budget0.png", nullptr), kept[0]);
    EXPECT_EQ(PagePictures::kBudget, 256LL * 1024 * 1024);
}
