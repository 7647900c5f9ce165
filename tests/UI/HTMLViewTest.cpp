/*
 * Checks the page view from outside: fixture tests lend it a painter on a 40 x 40 image, call its
 * drawing methods and read single pixels back. Others compare its string sizes with QFontMetrics,
 * its encoding and font family choices with tables, its scroll offsets with those of the
 * surrounding HtmlScroll, and its messages with the status bar's text. The drawing tests share one
 * image and one painter, so what a call paints stays there for the checks that follow and each
 * shape gets its own place. The trace flags and the preferences are global to the process; the
 * fixture puts the trace flags back after each test.
 */
#include "Engine/Base/Trace.h"
#include "Engine/Layout/Style.h"
#include "Platform/Core/TextConversion.h"
#include "Prefs/Model/Pref.h"
#include "UI/HTMLView.h"
#include "UI/HtmlScroll.h"
#include "UI/StatusBarView.h"
#include "UI/UiCodes.h"
#include "Platform/Graphics/Bitmap.h"
#include "tests/Support/TestPictures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <string>

namespace {

// A page view drawing into an image, as a paint event would.
class HTMLViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedTrace = enableTrace.load();
        // The view is larger than the image, so a box can lie inside the view and still miss the
        // 40 x 40 pixels that can be read.
        view = std::make_unique<HTMLView>(nullptr, 100, 100);
        view->resize(100, 100);
        image = QImage(40, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        painter = std::make_unique<QPainter>(&image);
        view->SetPainter(painter.get());
    }
    void TearDown() override
    {
        // The view holds a bare pointer to the painter, so it gives that up before the painter is
        // destroyed.
        view->SetPainter(nullptr);
        painter.reset();
        enableTrace.store(savedTrace);
    }
    // Ends the painter so that the image can be read, then starts it again on the same image for
    // the next drawing call. QPainter::begin resets pen, brush and font, so nothing set on the
    // painter survives a call of At; the view has to set what it needs when it draws. The mask
    // drops the alpha byte, which lets 0xFFFF0000 compare equal to 0xFF0000.
    QRgb At(int x, int y)
    {
        painter->end();
        QRgb c = image.pixel(x, y);
        painter->begin(&image);
        return c & 0xFFFFFF;
    }

    uint32_t savedTrace = 0;
    std::unique_ptr<HTMLView> view;
    QImage image;
    // Declared after image, so it is destroyed before it: a QPainter must not outlive the device
    // it paints on.
    std::unique_ptr<QPainter> painter;
    Style style;
};

constexpr QRgb kWhitePixel = 0xFFFFFF;
// The two bevel shades: a raised box has kLight at its top and left and kDark at its bottom and
// right, a sunken one the reverse.
constexpr QRgb kLight = 0xEBEBEB;
constexpr QRgb kDark = 0x808080;

}   // namespace

TEST_F(HTMLViewTest, Border3DBevelsFromTheEdgeInwards)
{
    style.bgColor = {255, 0, 0, 0};
    // The box covers pixels 5 to 14 both ways. With thickness 2 the bevel takes 5 and 6 on one
    // side, 13 and 14 on the other, which leaves 7 to 12 for the fill. Where a light and a dark
    // edge meet, at (14, 5) and (5, 14), the dark one wins.
    view->DrawBorder3D(5, 5, 10, 10, &style, 2, HTMLFrame::kRaised);
    const struct {
        int x, y;
        QRgb want;
        const char* what;
    } kPixels[] = {
        {5, 5, kLight, "outer top-left"}, {14, 5, kDark, "outer top-right is the right edge"},
        {5, 14, kDark, "outer bottom-left is the bottom edge"}, {14, 14, kDark, "outer bottom-right"},
        {6, 6, kLight, "inner top-left"}, {13, 13, kDark, "inner bottom-right"},
        {7, 7, 0xFF0000, "fill inside"}, {4, 4, kWhitePixel, "outside the box"}, {15, 15, kWhitePixel, "past the box"},
    };
    for (auto& p : kPixels) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(At(p.x, p.y), p.want);
    }
    view->DrawBorder3D(20, 20, 10, 10, &style, 0, HTMLFrame::kSunken);
    EXPECT_EQ(At(20, 20), 0xFF0000u) << "thickness 0: only the fill";
    // Thickness 1 on a box from (20, 5) puts the last row and column at 20 + 10 - 1 = 29 and 5 +
    // 10 - 1 = 14, the corner read second.
    view->DrawBorder3D(20, 5, 10, 10, &style, 1, HTMLFrame::kSunken);
    EXPECT_EQ(At(20, 5), kDark) << "sunken swaps the colours";
    EXPECT_EQ(At(29, 14), kLight);
}

TEST_F(HTMLViewTest, RectanglesCircleAndMixedPattern)
{
    style.color = {0, 0, 255, 0};
    // Width and height count pixels here: 5 x 4 from (2, 2) ends at column 6 and row 5, so (6, 5)
    // is the far corner and (7, 2) is already outside.
    view->DrawRect(2, 2, 5, 4, &style, 1);
    EXPECT_EQ(At(2, 2), 0x0000FFu);
    EXPECT_EQ(At(6, 5), 0x0000FFu);
    EXPECT_EQ(At(4, 3), kWhitePixel) << "outline only";
    EXPECT_EQ(At(7, 2), kWhitePixel);

    // Circles d + 1 pixels across, their edges smoothed: filled, and
    // outlined around a blank middle; and a box in the text colour.
    auto bluish = [](QRgb c) { return qBlue(c) == 255 && qRed(c) < 128 && qGreen(c) < 128; };
    view->FillCircle(10, 10, 8, &style);
    EXPECT_EQ(At(14, 14), 0x0000FFu);
    // Blue blended into white keeps its blue channel at 255 while red and green fall, so bluish
    // accepts an edge pixel that is more than half covered. With d = 8 from 10, the circle spans
    // 10 to 18 and row 19 stays blank.
    EXPECT_TRUE(bluish(At(14, 18))) << "d + 1 pixels across";
    EXPECT_EQ(At(14, 19), kWhitePixel);
    view->StrokeCircle(20, 10, 8, &style);
    EXPECT_EQ(At(24, 14), kWhitePixel) << "the middle stays blank";
    EXPECT_TRUE(bluish(At(24, 10)));
    EXPECT_TRUE(bluish(At(24, 18)));
    EXPECT_EQ(At(24, 19), kWhitePixel);
    // Unlike the circles, this box is exactly as large as asked: columns 30 to 32 and rows 2 to 3.
    view->FillForeground(30, 2, 3, 2, &style);
    EXPECT_EQ(At(30, 2), 0x0000FFu);
    EXPECT_EQ(At(32, 3), 0x0000FFu);
    EXPECT_EQ(At(33, 3), kWhitePixel);
    EXPECT_EQ(At(32, 4), kWhitePixel);

    // The mixed pattern of the high (blue) and low (white) colours over
    // 5 x 5 pixels, one pixel wider and taller than the box: its last
    // column and its last row are both painted, nothing beyond them.
    view->DrawImg(25, 25, 4, 4, nullptr);
    // DrawImg was given neither a picture nor a style, so the blue is the high colour left by the
    // calls above; moving this part ahead of them would change the pattern. The loop runs to 30,
    // one pixel past the painted 25 to 29, to catch an overrun. (25, 25) has the even sum 50 and
    // is blue, (26, 25) has 51 and stays white.
    for (int y = 25; y <= 30; y++)
        for (int x = 25; x <= 30; x++) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            bool painted = x <= 29 && y <= 29 && (x + y) % 2 == 0;
            EXPECT_EQ(At(x, y), painted ? 0x0000FFu : kWhitePixel);
        }
}

TEST_F(HTMLViewTest, BackgroundFillsFollowTheDebugFlag)
{
    style.bgColor = {0, 255, 0, 0};
    // Clears just the one bit, so other trace flags that may be set keep their value.
    enableTrace.store(enableTrace.load() & ~kTraceBackgrounds);
    view->FillRect(0, 0, 10, 10, &style);
    EXPECT_EQ(At(3, 3), kWhitePixel);
    EXPECT_EQ(view->HighColor(), QColor(0, 255, 0)) << "the colour is still set";
    // With the flag off, the style's green must not reach the view's own colour either.
    view->SetFrameColor(&style);
    EXPECT_EQ(view->ViewColor(), QColor(Qt::white));

    enableTrace.fetch_or(kTraceBackgrounds);
    view->FillRect(0, 0, 10, 10, &style);
    EXPECT_EQ(At(3, 3), 0x00FF00u);
    view->SetFrameColor(&style);
    EXPECT_EQ(view->ViewColor(), QColor(0, 255, 0));
    // The flag is still on here, so it is the null style alone that brings white back.
    view->SetFrameColor(nullptr);
    EXPECT_EQ(view->ViewColor(), QColor(Qt::white)) << "a new page starts on the view's own colour";
}

TEST_F(HTMLViewTest, PicturesAreScaledIntoTheirBoxAndClippedToTheView)
{
    // 10 x 10 quadrants (red, green; blue, white) drawn at 20 x 16.
    BBitmap quadrants(QuadrantPicture(10, 10));
    // The box spans columns 2 to 21 and rows 4 to 19, so the quadrants meet at x = 12 and y = 12.
    // The points read lie well away from those seams, where scaling could mix colours, except (21,
    // 19), the last pixel of the box.
    view->DrawImg(2, 4, 20, 16, &quadrants);
    EXPECT_EQ(At(6, 8), 0xFF0000u);
    EXPECT_EQ(At(17, 8), 0x0000FFu);
    EXPECT_EQ(At(6, 16), 0x00FF00u);
    EXPECT_EQ(At(21, 19), 0xFFFFFFu);
    EXPECT_EQ(At(22, 10), kWhitePixel) << "nothing right of the box";
    EXPECT_EQ(At(10, 20), kWhitePixel) << "nothing below it";

    // A box far larger than any screen is drawn only where it can be seen,
    // at once and without a copy of its size.
    BBitmap red(SolidPicture(4, 4, 0xFFFF0000));
    QElapsedTimer t;
    t.start();
    // The box is centred on the origin and covers the whole image. Scaling the picture to its full
    // size at 4 bytes a pixel would take 64 terabytes, so the part outside the view has to be cut
    // off before scaling.
    view->DrawImg(-2000000, -2000000, 4000000, 4000000, &red);
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_EQ(At(0, 0), 0xFF0000u);
    EXPECT_EQ(At(39, 39), 0xFF0000u);
    // A box without width and one far to the right of the view: there is no pixel to compare, the
    // calls just have to return.
    view->DrawImg(50, 50, 0, 10, &red);
    view->DrawImg(100000, 0, 10, 10, &red);
}

TEST_F(HTMLViewTest, StringDimUsesStyleSizeOrPreference)
{
    int w12, h12, w18, h18, wDefault, hDefault;
    Style plain;
    Style big;
    big.size = 18;
    // A style without a size takes this one. The comparisons with 18 below hold only while the
    // preferred size is smaller than that.
    int prefSize = Pref::Default.FontSize(kWestern);
    view->StringDim("Velnor measures", &plain, &w12, &h12);
    view->StringDim("Velnor measures", &big, &w18, &h18);
    view->StringDim("Velnor measures", nullptr, &wDefault, &hDefault);
    EXPECT_GT(w18, w12);
    EXPECT_GT(h18, h12);
    EXPECT_EQ(wDefault, w12) << "no style: the preference's font";
    EXPECT_EQ(hDefault, h12);

    // Remembered widths equal fresh measurement.
    QFont f(HTMLView::HostFamily(Pref::Default.FontFamily(kWestern)));
    // The size is in pixels, not points; setPointSize would make the expected widths depend on the
    // screen's resolution.
    f.setPixelSize(prefSize);
    QFontMetrics m(f);
    for (const char* word : {"a", "wide words", "Velnor measures", "", "ünïcødé"}) {
        SCOPED_TRACE(word);
        int w1, h1, w2, h2;
        // Measured twice, so that the second answer can come from the remembered widths; both have
        // to match QFontMetrics. The empty word has width 0 but still the full line height, and
        // the accented one shows that the bytes are read as UTF-8.
        view->StringDim(word, &plain, &w1, &h1);
        view->StringDim(word, &plain, &w2, &h2);
        EXPECT_EQ(w1, w2);
        EXPECT_EQ(w1, m.horizontalAdvance(QString::fromUtf8(word)));
        EXPECT_EQ(h1, m.ascent() + m.descent() + m.leading());
    }
}

TEST_F(HTMLViewTest, FixedScaledAndSmallestFonts)
{
    Style plain;
    Style fixed;
    fixed.fixed = true;
    int wi, wm, h, fixedHeight, plainHeight;
    // The fixed-width font of the preferences: every letter as wide.
    view->StringDim("iiii", &fixed, &wi, &fixedHeight);
    view->StringDim("MMMM", &fixed, &wm, &h);
    EXPECT_EQ(wi, wm);
    // The contrast to the fixed font: in the proportional one four i are narrower than four M.
    view->StringDim("iiii", &plain, &wi, &plainHeight);
    view->StringDim("MMMM", &plain, &wm, &h);
    EXPECT_LT(wi, wm);
    // Scaled sizes: twice the size, and never below the smallest size of
    // the preferences.
    Style twice;
    twice.sizePercent = 200;
    Style tiny;
    tiny.sizePercent = 10;
    Style smallest;
    smallest.size = Pref::Default.FontMinSize(kWestern);
    int wTwice, hTwice, wTiny, hTiny, wSmallest, hSmallest, wPlain;
    view->StringDim("Velnor", &twice, &wTwice, &hTwice);
    view->StringDim("Velnor", &tiny, &wTiny, &hTiny);
    view->StringDim("Velnor", &smallest, &wSmallest, &hSmallest);
    view->StringDim("Velnor", &plain, &wPlain, &h);
    // Asks for more than one and a half times the width rather than exactly twice, as rounded
    // glyph widths need not double.
    EXPECT_GT(wTwice, wPlain * 3 / 2);
    // A tenth of the preferred size falls below the minimum and is raised to it, so it measures
    // the same as a style that names the minimum itself.
    EXPECT_EQ(wTiny, wSmallest);
    EXPECT_EQ(hTiny, hSmallest);
    // A blank is measured like any string.
    int blank, ignored;
    view->StringDim(" ", &plain, &blank, &ignored);
    QFont f(HTMLView::HostFamily(Pref::Default.FontFamily(kWestern)));
    f.setPixelSize(Pref::Default.FontSize(kWestern));
    EXPECT_EQ(blank, QFontMetrics(f).horizontalAdvance(QLatin1Char(' ')));
}

TEST(HTMLViewEncodingTest, DisplayEncodings)
{
    const struct {
        uint32_t source;
        display_encoding want;
    } kCases[] = {
        {1, kCentralEuropean}, {4, kCyrillic}, {16, kCyrillic}, {17, kCyrillic}, {18, kCyrillic}, {6, kGreek},
        {11, kJapanese}, {12, kJapanese}, {13, kJapanese}, {15, kUnicode}, {0, kWestern}, {10, kWestern},
        {2, kWestern}, {999, kWestern},
        // Encodings pages declare beyond the menu's.
        {B_UTF8_CONVERSION, kWestern}, {B_UTF16LE_CONVERSION, kUnicode}, {B_MS_WINDOWS_1250_CONVERSION, kCentralEuropean},
        {B_KOI8U_CONVERSION, kCyrillic}, {B_MS_WINDOWS_1253_CONVERSION, kGreek},
    };
    // Several sources share one display encoding, as 4, 16, 17 and 18 do, and a number without a
    // meaning of its own, such as 999, falls back to kWestern.
    for (auto& c : kCases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(HTMLView::DisplayEncodingFor(c.source), c.want);
    }
    // The first two names are replaced by generic families; a name that has no replacement comes
    // back unchanged.
    EXPECT_EQ(HTMLView::HostFamily("Dutch801 Rm BT"), "serif");
    EXPECT_EQ(HTMLView::HostFamily("Courier10 BT"), "monospace");
    EXPECT_EQ(HTMLView::HostFamily("DejaVu Sans"), "DejaVu Sans");
}

TEST(HTMLViewScrollTest, ScrollRangesFollowTheDocument)
{
    auto* view = new HTMLView(nullptr, 300, 400);
    HtmlScroll scroll(view);
    view->setFixedSize(300, 400);
    scroll.resize(320, 420);
    // The page margin surrounds the document.
    constexpr int kMargins = 2 * HTMLView::kPageMargin;
    view->SetFrame(200, 1000);
    // The range is the document with its margins less 399, one pixel under the view's height of
    // 400. The large step is the same 399 and the small step a tenth of it, 39 in whole numbers.
    // Sideways the view's 300 gives 299.
    EXPECT_EQ(scroll.VerticalMax(), 1000 + kMargins - 399);
    EXPECT_EQ(scroll.VerticalSmallStep(), 39);
    EXPECT_EQ(scroll.VerticalLargeStep(), 399);
    EXPECT_EQ(scroll.HorizontalMax(), 0) << "narrower than the view";
    view->SetFrame(1000, 300);
    EXPECT_EQ(scroll.VerticalMax(), 0);
    EXPECT_EQ(scroll.HorizontalMax(), 1000 + kMargins - 299);

    view->SetFrame(300, 5000);
    scroll.SetVerticalValue(1234);
    EXPECT_EQ(view->ScrollY(), 1234);
    view->SetFrame(300, 500);   // the document shrank below the offset
    // The old offset 1234 is past the new range, so view and scroll bar both have to come back,
    // and to the same value.
    EXPECT_EQ(view->ScrollY(), scroll.VerticalValue());
    EXPECT_LE(view->ScrollY(), 500 + kMargins - 399);
}

TEST(HTMLViewScrollTest, KeysScrollThroughTheScrollView)
{
    auto* view = new HTMLView(nullptr, 300, 400);
    HtmlScroll scroll(view);
    view->setFixedSize(300, 400);
    view->SetFrame(300, 5000);
    const struct {
        int key;
        int want;
    } kKeys[] = {
        {Qt::Key_Down, 39}, {Qt::Key_PageDown, 39 + 399}, {Qt::Key_Up, 399}, {Qt::Key_End, 5000 + 2 * HTMLView::kPageMargin - 399},
        {Qt::Key_Home, 0}, {Qt::Key_Space, 399},
    };
    // The keys build on one another, so their order matters: Down reaches 39, PageDown 39 + 399 =
    // 438, Up returns to 399, End goes to the end of the range, Home to 0, and Space moves a page
    // like PageDown.
    for (auto& k : kKeys) {
        SCOPED_TRACE(k.key);
        QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &press);
        EXPECT_EQ(scroll.VerticalValue(), k.want);
        EXPECT_EQ(view->ScrollY(), k.want);
    }
}

TEST(HTMLViewStatusTest, StatusTextsAndTitle)
{
    StatusBarView bar;
    HTMLView view(nullptr, 100, 100);
    view.SetStatusBarView(&bar);
    view.Message("link to http://a/", MSG_MSG);
    EXPECT_STREQ(bar.Text(), "link to http://a/");
    EXPECT_EQ(bar.Invalidations(), 1);
    view.Message("link to http://a/", MSG_MSG);
    EXPECT_EQ(bar.Invalidations(), 1) << "the same text twice invalidates once";
    view.Message("", MSG_MSG);
    view.Message(nullptr, MSG_MSG);
    EXPECT_STREQ(bar.Text(), "link to http://a/") << "empty texts keep the previous one";
    std::string longText(600, 'x');
    view.Message(longText.c_str(), MSG_MSG);
    // Of the 600 characters the bar keeps the first 511; the rest is cut without an error.
    EXPECT_EQ(std::string(bar.Text()), std::string(511, 'x'));
}
