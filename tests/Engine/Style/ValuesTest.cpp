/*
 * Tests property values from their text to the computed style: lengths and calc(), fonts, colours,
 * shorthands and keywords. Most cases wrap declarations in a OneElement, which styles a single p
 * through the whole parser and resolver and is then read with S(). Colours go to ReadColor
 * directly through ParseColor. Invalid values are mostly shown by an earlier valid declaration in
 * the same rule that has to stay in force.
 */
#include "Engine/Style/CssValueParser.h"
#include "tests/Engine/Style/StyleTestTree.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The computed style of a lone element under a 16-pixel root styled by
// declarations; the viewport is 1000 by 500.
struct OneElement {
    // The given declarations follow font-size: 20px in the same rule, so 1em is 20px for them
    // unless they set another size, while 1rem stays at the root's 16px. The sheet text is a
    // temporary, but it lives until the StyledTree constructor has parsed it.
    explicit OneElement(const std::string& declarations)
        : t("<html><p id=p/></html>", {("html { font-size: 16px } p { font-size: 20px; " + declarations + " }").c_str()},
              false, Settings())
    {
    }
    // Static, because it is called while t is still being constructed.
    static StyleSettings Settings()
    {
        StyleSettings s;
        s.viewport.width = 1000;
        s.viewport.height = 500;
        return s;
    }
    // The markup always contains p, so the pointer is not checked.
    const ComputedStyle& S() const { return *t.Of("p"); }
    StyledTree t;
};

bool ParseColor(const char* text, Rgba* out)
{
    CssTokenizer tok(text);
    std::vector<CssToken> tokens;
    for (CssToken t = tok.Next(); t.type != CssTokenType::EndOfFile; t = tok.Next())
        tokens.push_back(t);
    TokenCursor c(tokens.data(), tokens.size());
    bool current;
    // The whole text has to be one colour; a token left over makes it invalid. The current flag is
    // not looked at.
    return ReadColor(c, out, &current) && c.AtEnd();
}

}   // namespace

TEST(ValuesTest, LengthsInEveryUnitAndCalc)
{
    // Lengths keep pixels and percentage apart, so calc(100% - 2em) gives -40 and 100. The
    // relative units work out from the fixture: 2em is 2 * 20, 1ex and 1ch are half of 20, 10vw is
    // a tenth of 1000, and calc((1em + 10px) / 2) is (20 + 10) / 2 = 15. A pair of -1 marks an
    // invalid value. "1PX+2px" is one, since without blanks "+2px" is read as a signed length and
    // no operator is left.
    const struct {
        const char* value;
        float px;
        float percent;
    } kCases[] = {
        {"10px", 10, 0}, {"2em", 40, 0}, {"2rem", 32, 0}, {"1ex", 10, 0}, {"1ch", 10, 0}, {"10vw", 100, 0},
        {"10vh", 50, 0}, {"12pt", 16, 0}, {"1pc", 16, 0}, {"1in", 96, 0}, {"2.54cm", 96, 0}, {"25.4mm", 96, 0},
        {"0", 0, 0}, {"-5px", -5, 0}, {"50%", 0, 50}, {"calc(100% - 2em)", -40, 100},
        {"calc(1px + 2px * 3)", 7, 0}, {"calc((1em + 10px) / 2)", 15, 0}, {"calc(2 * (1vw - 1px))", 18, 0},
        {"CALC(1PX+2px)", -1, -1}, {"calc(1px - 2)", -1, -1}, {"calc(1px * 2px)", -1, -1},
        {"calc(1px / 0)", -1, -1}, {"calc(5)", -1, -1}, {"5", -1, -1}, {"1zz", -1, -1}, {"calc(1px", -1, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value);
        // The 3px stands ahead of the tested value, so a dropped declaration leaves exactly 3px
        // behind.
        OneElement e(std::string("margin-left: 3px; margin-left: ") + c.value);
        Length l = e.S().margin[kSideLeft];
        if (c.px == -1 && c.percent == -1) {
            EXPECT_EQ(l, Length::Px(3));   // dropped
        } else {
            EXPECT_NEAR(l.px, c.px, 0.01);
            EXPECT_NEAR(l.percent, c.percent, 0.01);
        }
    }
}

TEST(ValuesTest, FontSizesAndWeights)
{
    // The element's own rule says 24px and weight 400 first; its parent
    // is 16px, which ems, percentages, larger and smaller are of.
    const struct {
        // Sizes are worked out from the parent's 16px: larger is 16 * 1.2 = 19.2 and smaller is 16
        // / 1.2. Weight steps from 400 go to 700 for bolder and to 100 for lighter. Rows that
        // expect 24 and 400 for a bad value, such as -1px, 1001 or a font shorthand without size
        // and family, show that the declaration was dropped whole.
        const char* decl;
        float size;
        int weight;
    } kCases[] = {
        {"font-size: medium", 16, 400}, {"font-size: xx-large", 32, 400}, {"font-size: small", 16 * 8.0f / 9, 400},
        {"font-size: larger", 19.2f, 400}, {"font-size: smaller", 16 / 1.2f, 400}, {"font-size: 150%", 24, 400},
        {"font-size: 1.25em", 20, 400}, {"font-size: 2rem", 32, 400}, {"font-size: -1px", 24, 400},
        {"font-weight: bold", 24, 700}, {"font-weight: 300", 24, 300}, {"font-weight: bolder", 24, 700},
        {"font-weight: lighter", 24, 100}, {"font-weight: 1001", 24, 400},
        {"font: italic bold 12px/30px Georgia, serif", 12, 700}, {"font: 300 2em a", 32, 300},
        {"font: bold", 24, 400},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.decl);
        // These come after the fixture's own 20px, so 24px is what remains when the tested
        // declaration is dropped.
        OneElement e(std::string("font-size: 24px; ") + c.decl);
        EXPECT_NEAR(e.S().fontSize, c.size, 0.01);
        EXPECT_EQ(e.S().fontWeight, c.weight);
    }
    OneElement font("font: italic small-caps bold condensed 12px/1.5 \"Times New Roman\", Times Roman, SERIF");
    EXPECT_EQ(font.S().fontStyle, FontStyle::Italic);
    EXPECT_EQ(font.S().lineHeight.type, LineHeight::kNumber);
    // Families are joined by line feeds. A quoted name is kept as written, unquoted words are
    // joined with a blank, and the generic SERIF is put in lower case.
    EXPECT_EQ(*font.S().fontFamily, "Times New Roman\nTimes Roman\nserif");
}

TEST(ValuesTest, ColoursInEveryNotation)
{
    // Short hex digits are doubled, so a is 0xAA or 170. Channels out of range are clamped (300 to
    // 255, -5 to 0), "none" counts as 0, and an alpha of 0.5 is 127.5, rounded to 128. Comma and
    // blank notation must not be mixed. In hwb(0 60% 60%) the two shares exceed 100% and are
    // scaled down, 60 / 120, which gives a middle grey.
    const struct {
        const char* text;
        Rgba want;   // a = 0 with r = 1: invalid
    } kCases[] = {
        {"red", {255, 0, 0, 255}}, {"ReBeccaPurple", {102, 51, 153, 255}}, {"gray", {128, 128, 128, 255}},
        {"transparent", {0, 0, 0, 0}}, {"Canvas", {255, 255, 255, 255}}, {"#abc", {170, 187, 204, 255}},
        {"#abcd", {170, 187, 204, 221}}, {"#a0b0c0", {160, 176, 192, 255}}, {"#a0b0c080", {160, 176, 192, 128}},
        {"#abcde", {1, 0, 0, 0}}, {"#ggg", {1, 0, 0, 0}},
        {"rgb(1, 2, 3)", {1, 2, 3, 255}}, {"rgba(1,2,3,0.5)", {1, 2, 3, 128}}, {"rgb(100%, 0%, 50%)", {255, 0, 128, 255}},
        {"rgb(1 2 3 / 50%)", {1, 2, 3, 128}}, {"rgb(300 -5 3)", {255, 0, 3, 255}}, {"rgb(none 2 3)", {0, 2, 3, 255}},
        {"rgb(1, 2 3)", {1, 0, 0, 0}}, {"rgb(1, 2%, 3)", {1, 0, 0, 0}}, {"rgb(1 2 3 4)", {1, 0, 0, 0}},
        {"rgb(1, 2, 3 / 1)", {1, 0, 0, 0}},
        {"hsl(120, 100%, 50%)", {0, 255, 0, 255}}, {"hsl(120deg 100% 25% / 0.5)", {0, 128, 0, 128}},
        {"hsla(0.5turn, 100%, 50%, 1)", {0, 255, 255, 255}}, {"hsl(120, 100, 50)", {1, 0, 0, 0}},
        {"hwb(0 0% 0%)", {255, 0, 0, 255}}, {"hwb(0 60% 60%)", {128, 128, 128, 255}},
        {"lab(50 0 0)", {119, 119, 119, 255}}, {"lch(50% 0 0)", {119, 119, 119, 255}},
        {"oklab(1 0 0)", {255, 255, 255, 255}}, {"oklch(0.628 0.2577 29.23)", {255, 0, 0, 255}},
        {"color(srgb 1 0.5 0)", {255, 128, 0, 255}}, {"color(display-p3 0 0 0 / 0)", {0, 0, 0, 0}},
        {"color(rec2100 1 0 0)", {1, 0, 0, 0}}, {"nonsense", {1, 0, 0, 0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        Rgba got;
        bool ok = ParseColor(c.text, &got);
        // transparent has r = 0, so it is not taken for the invalid mark.
        bool invalid = c.want.a == 0 && c.want.r == 1;
        EXPECT_EQ(ok, !invalid);
        if (ok && !invalid) {
            // One step of tolerance covers rounding, mostly in the conversions from lab, lch and
            // oklch.
            EXPECT_NEAR(got.r, c.want.r, 1);
            EXPECT_NEAR(got.g, c.want.g, 1);
            EXPECT_NEAR(got.b, c.want.b, 1);
            EXPECT_NEAR(got.a, c.want.a, 1);
        }
    }
}

TEST(ValuesTest, ShorthandsSetTheirLonghands)
{
    // Order matters here: border sets all four sides, border-left then replaces its whole side,
    // and border-top-style changes just the style of the top. Swapping them would let border
    // overwrite both.
    OneElement box("margin: 1px 2px 3px; padding: 1px 2px; border: 2px dashed red; border-left: thick solid;"
                   "border-top-style: none; list-style: square inside; background: url(bg.png) no-repeat #123456 left top;"
                   "overflow: hidden auto; border-spacing: 3px 4px; text-decoration: underline red wavy");
    const ComputedStyle& s = box.S();
    EXPECT_EQ(s.margin[kSideTop], Length::Px(1));
    EXPECT_EQ(s.margin[kSideRight], Length::Px(2));
    EXPECT_EQ(s.margin[kSideBottom], Length::Px(3));
    // With three margin values the left side takes the right one's; with two padding values the
    // bottom takes the top's.
    EXPECT_EQ(s.margin[kSideLeft], Length::Px(2));
    EXPECT_EQ(s.padding[kSideBottom], Length::Px(1));
    EXPECT_EQ(s.padding[kSideLeft], Length::Px(2));
    EXPECT_EQ(s.borderWidth[kSideTop], 0);   // its style is none
    EXPECT_EQ(s.borderWidth[kSideRight], 2);
    EXPECT_EQ(s.borderStyle[kSideRight], BorderStyle::Dashed);
    EXPECT_EQ(s.borderColor[kSideRight], (Rgba{255, 0, 0, 255}));
    // The width that the keyword thick stands for.
    EXPECT_EQ(s.borderWidth[kSideLeft], 5);
    EXPECT_EQ(s.borderColor[kSideLeft], kOpaqueBlack);   // the shorthand resets it to currentColor
    EXPECT_EQ(s.listStyleType, ListStyleType::Square);
    EXPECT_EQ(s.listStylePosition, ListStylePosition::Inside);
    ASSERT_NE(s.backgroundImage, nullptr);
    EXPECT_EQ(*s.backgroundImage, "bg.png");
    EXPECT_EQ(s.backgroundRepeat, BackgroundRepeat::NoRepeat);
    EXPECT_EQ(s.backgroundColor, (Rgba{0x12, 0x34, 0x56, 255}));
    // With two values the first is for x and the second for y, as with border-spacing below.
    EXPECT_EQ(s.overflowX, Overflow::Hidden);
    EXPECT_EQ(s.overflowY, Overflow::Auto);
    EXPECT_EQ(s.borderSpacingX, 3);
    EXPECT_EQ(s.borderSpacingY, 4);
    EXPECT_EQ(s.textDecorationLine, kDecorationUnderline);

    // A shorthand with one bad part must be dropped as a whole: five margin values may not set the
    // first four. The rows for other properties check that a bad declaration leaves the one before
    // it alone.
    const struct {
        const char* decl;   // each must leave margin-top at 9px
    } kInvalid[] = {{"margin: 1px 2px 3px 4px 5px"}, {"margin: red"}, {"border: 1px 2px solid"},
        {"list-style: none none none"}, {"background: red blue"}, {"font: 12px"}, {"margin:"}};
    for (const auto& c : kInvalid) {
        SCOPED_TRACE(c.decl);
        OneElement e(std::string("margin-top: 9px; ") + c.decl);
        EXPECT_EQ(e.S().margin[kSideTop], Length::Px(9));
    }
    // A single none clears both the marker type and the image. In the table above, three of them
    // are invalid.
    OneElement none("list-style: none");
    EXPECT_EQ(none.S().listStyleType, ListStyleType::None);
    EXPECT_EQ(none.S().listStyleImage, nullptr);
}

TEST(ValuesTest, KeywordPropertiesAndBoxFixUps)
{
    // The opacity of 150% is clamped to 1, and for the cursor the keyword that ends the list is
    // what gets stored.
    OneElement floated("display: inline; float: left; width: 50%; max-width: none; z-index: 3; opacity: 150%;"
                       "vertical-align: -2px; cursor: url(x.cur), pointer; white-space: pre-wrap");
    const ComputedStyle& s = floated.S();
    EXPECT_EQ(s.display, Display::Block);   // floats are blocks
    EXPECT_EQ(s.width.percent, 50);
    EXPECT_TRUE(s.maxWidth.IsNone());
    EXPECT_EQ(s.zIndex, 3);
    EXPECT_EQ(s.opacity, 1);
    EXPECT_EQ(s.verticalAlign, VerticalAlign::Length);
    EXPECT_EQ(s.verticalAlignLength, Length::Px(-2));
    EXPECT_EQ(s.cursor, Cursor::Pointer);
    EXPECT_EQ(s.whiteSpace, WhiteSpace::PreWrap);
    // Absolute positioning overrides the other two: float computes to none and table-cell to
    // block. The 1em offset is taken from the element's own 20px.
    OneElement absolute("display: table-cell; position: absolute; float: right; top: 1em");
    EXPECT_EQ(absolute.S().display, Display::Block);
    EXPECT_EQ(absolute.S().floating, Float::None);
    EXPECT_EQ(absolute.S().inset[kSideTop], Length::Px(20));
}
