// SVG pictures written in the page: sized from their markup before they are
// drawn, a placeholder until the page's pictures have drawn them, and a
// placeholder for good when they cannot be drawn or pictures are off.
#include "Engine/Layout/SVG_DocElem.h"

#include "Platform/Graphics/Bitmap.h"
#include "Prefs/Model/Pref.h"
#include "tests/Engine/Layout/PictureTestSupport.h"

namespace {

// Builds the line the fake frame logs for a call: name, x, y, width, height, then extra. The
// position is read from the element itself, so a comparison checks the size and the kind of call,
// not where the layout put the picture.
std::string At(const DocElem* e, const char* call, int w, int h, const char* extra = "")
{
    return std::string(call) + " " + std::to_string(e->x) + " " + std::to_string(e->y) + " " + std::to_string(w)
        + " " + std::to_string(h) + extra;
}

}   // namespace

TEST(SvgElementTest, SizedFromItsMarkupThenDrawn)
{
    // Both sizes given are taken as they are. A viewBox alone gives its own size, 4x2; with width
    // 80 the height keeps its ratio, 80 * 2 / 4 = 40. With neither, the size falls back to
    // 300x150.
    const struct {
        const char* html;
        int w, h;
    } kCases[] = {
        {"<svg width=\"40\" height=\"20\"><rect width=\"40\" height=\"20\" fill=\"#ff00ff\"/></svg>", 40, 20},
        {"<svg viewBox=\"0 0 4 2\"><rect width=\"4\" height=\"2\" fill=\"#ff00ff\"/></svg>", 4, 2},
        {"<svg viewBox=\"0 0 4 2\" width=\"80\"><rect width=\"4\" height=\"2\" fill=\"#ff00ff\"/></svg>", 80, 40},
        {"<svg><rect width=\"300\" height=\"150\" fill=\"#ff00ff\"/></svg>", 300, 150},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        PicturePage page(std::string("a ") + c.html + " b");
        auto* svg = page.Elem<SVG_DocElem>("SVG");
        ASSERT_NE(svg, nullptr);
        // Laid out at its size at once: the page needs no second layout.
        EXPECT_EQ(svg->w, c.w);
        EXPECT_EQ(svg->h, c.h);
        EXPECT_EQ(svg->minWidth, c.w);
        page.Settle();
        ASSERT_NE(svg->Bitmap(), nullptr);
        // Opaque magenta with alpha in the top byte, the fill of each case's rect.
        EXPECT_EQ(svg->Bitmap()->PixelAt(0, 0), 0xFFFF00FFu);
        page.Draw();
        EXPECT_EQ(page.frame.Calls("DrawImg"), std::vector<std::string>{At(svg, "DrawImg", c.w, c.h, " bitmap")});
        EXPECT_TRUE(page.frame.Calls("DrawBadImg").empty());
        EXPECT_EQ(page.frame.Calls("DrawString").size(), 2u) << "the text around it, none of its own";
    }
}

TEST(SvgElementTest, PlaceholderUntilDrawnAndForGoodWhenItCannotBe)
{
    bool saved = Pref::Default.ShowImages();
    const struct {
        const char* name;
        const char* html;
        bool picturesOn;
        const char* said;   // on standard error, once
    } kCases[] = {
        {"broken markup", "<svg width=\"30\" height=\"10\"><rect width=\"30\" height=\"10\"></svg>", true,
            "SVG_DocElem: the svg element cannot be drawn"},
        {"pictures off", "<svg width=\"30\" height=\"10\"><rect width=\"30\" height=\"10\"/></svg>", false, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The preference is global, and the constructor already lays the page out, so it must be
        // set before. It is put back before the first ASSERT, whose early return would otherwise
        // leave it changed for later tests.
        Pref::Default.SetShowImages(c.picturesOn);
        PicturePage page(c.html);
        Pref::Default.SetShowImages(saved);
        auto* svg = page.Elem<SVG_DocElem>("SVG");
        ASSERT_NE(svg, nullptr);
        // The unclosed rect makes the first case's markup malformed, yet the size is still read
        // from the svg tag.
        EXPECT_EQ(svg->w, 30);
        // Only a new layout collects pictures, so this pass draws the placeholder even if decoding
        // is already over.
        page.Draw();
        EXPECT_EQ(page.frame.Calls("DrawBadImg"), std::vector<std::string>{At(svg, "DrawBadImg", 30, 10)});
        page.Settle();
        // A second round shows that a failure is not reported again: Said counts over everything
        // collected since the page was built.
        page.Settle();
        EXPECT_EQ(svg->Bitmap(), nullptr);
        page.Draw();
        EXPECT_EQ(page.frame.Calls("DrawBadImg"), std::vector<std::string>{At(svg, "DrawBadImg", 30, 10)});
        EXPECT_TRUE(page.frame.Calls("DrawImg").empty());
        if (c.said != nullptr) {
            EXPECT_EQ(page.Said(c.said), 1) << page.err;
        } else {
            EXPECT_EQ(page.frame.GetDocument().PicturesIfAny(), nullptr) << "nothing was decoded";
        }
    }
}
