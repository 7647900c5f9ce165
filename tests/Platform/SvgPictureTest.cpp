// SVG pictures: told from other data by their first element, sized from
// their root element (width and height, viewBox, 300 x 150), and drawn by
// the SVG renderer with the limits every picture has.
#include "Platform/Graphics/SvgPicture.h"

#include "Platform/Graphics/Bitmap.h"
#include "Platform/Graphics/TranslationUtils.h"
#include "tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The caller owns the bitmap through the returned pointer, which is null when no picture could be
// made. Data goes in with its length, so nothing depends on a terminator.
std::unique_ptr<BBitmap> Draw(const std::string& svg, const BTranslationUtils::Admission& admit = {},
    BTranslationUtils::Outcome* outcome = nullptr)
{
    return std::unique_ptr<BBitmap>(BTranslationUtils::GetBitmap(svg.data(), svg.size(), admit, outcome));
}

}   // namespace

// A byte order mark, white space, an XML declaration, comments and a DOCTYPE may come before the
// root. The ">" in the quoted entity value "b>" must not end the DOCTYPE. The element name has to
// match in full, so "svgx" fails, and an svg nested in html does not count.
TEST(SvgPictureTest, TheFirstElementTellsSvg)
{
    const struct {
        std::string data;
        bool svg;
    } kCases[] = {
        {"<svg width=\"1\" height=\"1\"/>", true},
        {"\xEF\xBB\xBF\n  <?xml version=\"1.0\"?>\n<!-- drawn by hand -->\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
         "\"x.dtd\" [ <!ENTITY a \"b>\"> ]>\n<svg>",
            true},
        {"<svg>", true},
        {"<svgx>", false},
        {"<html><svg>", false},
        {"\x89PNG\r\n", false},
        {"<!-- never closed <svg>", false},
        {"", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(SvgPicture::IsSvg(c.data.data(), c.data.size()), c.svg);
    }
}

// Units become pixels: 3in is 3 x 96 = 288 and 2em is 2 x 16 = 32. One given side with a viewBox
// fixes the other by proportion, so width 60 with a box of 120 x 60 gives height 60 x 60 / 120 =
// 30. Without a viewBox a missing side is 300 or 150. A percentage, a negative length and a
// viewBox with a zero side are passed over as if absent.
TEST(SvgPictureTest, SizeFromTheRootElement)
{
    const struct {
        const char* root;
        int32 width;
        int32 height;
    } kCases[] = {
        {"<svg width=\"40\" height=\"30\">", 40, 30},
        {"<svg width=\"40px\" height=\" 30.4 \">", 40, 30},
        {"<svg width=\"3in\" height=\"2em\">", 288, 32},
        {"<svg viewBox=\"0 0 120 60\">", 120, 60},
        {"<svg viewBox=\"-5,-5,120,60\" width=\"60\">", 60, 30},
        {"<svg viewBox=\"0 0 120 60\" height=\"30\">", 60, 30},
        {"<svg width=\"100%\" viewBox=\"0 0 120 60\">", 120, 60},
        {"<svg width=\"40\">", 40, 150},
        {"<svg height=\"40\">", 300, 40},
        {"<svg>", 300, 150},
        {"<svg viewBox=\"0 0 0 10\" width=\"-4\">", 300, 150},
        {"<svg xlink:href=\"undeclared\" width=\"7\" height=\"8\">", 7, 8},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.root);
        // The rows hold just the start tag, and closing it here makes each a whole document.
        std::string svg = std::string(c.root) + "</svg>";
        int32 width = 0, height = 0;
        ASSERT_TRUE(SvgPicture::Size(svg.data(), svg.size(), &width, &height));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

// In the second case a viewBox 4 units wide shown 40 pixels wide scales by 10, so the 2 x 1
// rectangle covers 20 x 10 pixels, the same quarter as in the first case.
TEST(SvgPictureTest, DrawnAtItsSize)
{
    // A filled rectangle in the top left quarter, on a transparent ground;
    // with a viewBox the picture is scaled into its box, without one its
    // units are pixels.
    const struct {
        const char* svg;
        int32 width;
        int32 height;
    } kCases[] = {
        {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
         "<rect width=\"20\" height=\"10\" fill=\"#ff00ff\"/></svg>",
            40, 20},
        {"<svg viewBox=\"0 0 4 2\" width=\"40\"><rect width=\"2\" height=\"1\" fill=\"#ff00ff\"/></svg>", 40, 20},
        {"<svg><rect width=\"150\" height=\"75\" fill=\"#ff00ff\"/></svg>", 300, 150},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.svg);
        std::unique_ptr<BBitmap> bitmap = Draw(c.svg);
        ASSERT_NE(bitmap, nullptr);
        // Bounds are inclusive pixel coordinates: a bitmap 40 pixels wide spans 0 to 39 and
        // reports a width of 39.
        EXPECT_EQ(int32(bitmap->Bounds().Width()) + 1, c.width);
        EXPECT_EQ(int32(bitmap->Bounds().Height()) + 1, c.height);
        // Pixels read as alpha, red, green, blue from the top byte down, so this is opaque
        // #ff00ff.
        EXPECT_EQ(bitmap->PixelAt(1, 1), 0xFFFF00FFu);
        // Samples lie two pixels to either side of the rectangle's corner, clear of any smoothing
        // at its edge. For 40 x 20 they are (18, 8) inside and (22, 12) outside.
        EXPECT_EQ(bitmap->PixelAt(c.width / 2 - 2, c.height / 2 - 2), 0xFFFF00FFu);
        // The shift keeps the alpha byte alone, as the colour bits of a transparent pixel do not
        // matter.
        EXPECT_EQ(bitmap->PixelAt(c.width / 2 + 2, c.height / 2 + 2) >> 24, 0u) << "transparent";
        EXPECT_EQ(bitmap->PixelAt(c.width - 1, c.height - 1) >> 24, 0u);
    }
    // From a file, whatever the file is called.
    std::string dir = MakeTempDir("velnor-svg");
    std::string path = WriteTestFile(dir, "picture.png", kCases[0].svg);
    std::unique_ptr<BBitmap> file(BTranslationUtils::GetBitmapFile(path.c_str()));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->PixelAt(1, 1), 0xFFFF00FFu);
}

// &nbsp; is an HTML entity that plain XML does not define, so that document fails to parse. The
// 19000 x 19000 picture would need 361 million pixels.
TEST(SvgPictureTest, BrokenHugeAndRefusedPicturesGiveNull)
{
    using Outcome = BTranslationUtils::Outcome;
    const struct {
        const char* name;
        std::string svg;
        bool admitted;
        Outcome outcome;
    } kCases[] = {
        {"unclosed element", "<svg width=\"10\" height=\"10\"><rect width=\"10\" height=\"10\"></svg>", true,
            Outcome::kUndecodable},
        {"HTML reference", "<svg width=\"10\" height=\"10\"><text>a&nbsp;b</text></svg>", true, Outcome::kUndecodable},
        {"too large", "<svg width=\"30000\" height=\"10\"></svg>", true, Outcome::kUndecodable},
        {"too many pixels", "<svg width=\"19000\" height=\"19000\"></svg>", true, Outcome::kUndecodable},
        {"refused by the budget", "<svg width=\"10\" height=\"10\"></svg>", false, Outcome::kRefused},
        // These tests run without a GUI application, which fonts need.
        {"text without fonts", "<svg width=\"10\" height=\"10\"><text>a</text></svg>", true, Outcome::kUndecodable},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starts at a value no row expects, so a call that left the outcome untouched would fail
        // the check below.
        Outcome outcome = Outcome::kDecoded;
        bool asked = false;
        // Only the refused row gets this far, which is why the expected size can be fixed at 10 x
        // 10.
        auto admit = [&](int32 w, int32 h) {
            asked = true;
            EXPECT_EQ(w, 10);
            EXPECT_EQ(h, 10);
            return c.admitted;
        };
        // Keeps messages about the broken pictures out of the test output. Each capture has to be
        // ended before the next row starts another, and the text is thrown away.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Draw(c.svg, admit, &outcome), nullptr);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(asked, !c.admitted) << "no pixels are asked for a picture that cannot be drawn";
    }
}
