/*
 * Checks that media queries, @media blocks and imported sheets take part in styling just when
 * their conditions hold. A query list is parsed once and can then be asked about different
 * viewports; a resolver gets its viewport through the settings and can tell whether another size
 * would matter. Imports are attached to their sheet by hand, in numbered slots, and adding the top
 * sheet to a resolver brings them along.
 */
#include "tests/Engine/Style/StyleTestTree.h"

#include <gtest/gtest.h>

namespace {

// At a height of 600, a width of 500 is portrait and 1000 is landscape, which the orientation and
// aspect-ratio cases build on.
Viewport Sized(float width, float height = 600)
{
    Viewport v;
    v.width = width;
    v.height = height;
    return v;
}

}   // namespace

TEST(MediaTest, QueriesAtTwoWidths)
{
    // Some answers need a sum: 40em is 640px at 16px to the em, and 3/2 lies between 500/600 =
    // 0.83 and 1000/600 = 1.67. A malformed query matches nothing but spoils just itself: screen
    // in the same list still matches.
    const struct {
        const char* query;
        bool at500;
        bool at1000;
    } kCases[] = {
        {"", true, true},
        {"all", true, true},
        {"screen", true, true},
        {"print", false, false},
        {"not print", true, true},
        {"only screen", true, true},
        {"tv", false, false},
        {"not tv", true, true},
        {"print, screen", true, true},
        {"(max-width: 600px)", true, false},
        {"(min-width: 600px)", false, true},
        {"screen and (min-width: 40em)", false, true},
        {"screen and (min-width: 400px) and (max-width: 800px)", true, false},
        {"not screen and (max-width: 600px)", false, true},
        {"(orientation: portrait)", true, false},
        {"(width >= 600px)", false, true},
        {"(600px < width)", false, true},
        {"(400px <= width <= 700px)", true, false},
        {"(min-aspect-ratio: 3/2)", false, true},
        {"(prefers-color-scheme: dark)", false, false},
        {"(color)", true, true},
        {"(unknown-feature: 1)", false, false},
        {"(max-width: 600px), print", true, false},
        {"screen and", false, false},
        {"(max-width: red)", false, false},
        {"not (max-width: 600px)", false, true},
        {"screen, (max-width: 600px) garbage", true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.query);
        MediaQueryList list = MediaQueryList::Parse(c.query);
        EXPECT_EQ(list.Matches(Sized(500, 600)), c.at500);
        EXPECT_EQ(list.Matches(Sized(1000, 600)), c.at1000);
    }
    EXPECT_FALSE(MediaQueryList::Parse("screen, print").DependsOnSize());
    // It is the mention of a size that counts, not whether the answer is likely to change: a
    // minimum of 1px holds at both widths above.
    EXPECT_TRUE(MediaQueryList::Parse("print, (min-width: 1px)").DependsOnSize());
}

TEST(MediaTest, MediaBlocksFollowTheViewport)
{
    const char* sheet =
        "p { color: #000001 }"
        "@media (max-width: 600px) { p { color: #000002 } @media print { p { color: #000003 } } }"
        "@media screen { @media (min-width: 800px) { p { margin-left: 1px } } }";
    for (float width : {500.0f, 1000.0f}) {
        SCOPED_TRACE(width);
        StyleSettings settings;
        settings.viewport = Sized(width);
        StyledTree t("<p id=p/>", {sheet}, false, settings);
        // At 500 the max-width block applies and its later rule wins; the print block inside it
        // does not, or the result would be 3.
        EXPECT_EQ(t.Of("p")->color.b, width < 600 ? 2 : 1);
        EXPECT_EQ(t.Of("p")->margin[kSideLeft], Length::Px(width < 600 ? 0 : 1));
        // What matters is crossing a breakpoint, here 600 or 800: going from 500 to 550 or from
        // 1000 to 900 crosses neither.
        EXPECT_TRUE(t.resolver.ViewportChangeMatters(Sized(width < 600 ? 1000 : 500)));
        EXPECT_FALSE(t.resolver.ViewportChangeMatters(Sized(width < 600 ? 550 : 900)));
    }
    StyledTree fixed("<p id=p/>", {"@media screen { p { color: red } }"});
    EXPECT_FALSE(fixed.resolver.ViewportChangeMatters(Sized(100, 100)));
    StyledTree units("<p id=p/>", {"p { width: 10vw }"});
    // There is no media query here, but 10vw is a share of the viewport's width, so a new size
    // still matters.
    EXPECT_TRUE(units.resolver.ViewportChangeMatters(Sized(100, 100)));
}

TEST(MediaTest, ImportsComeFirstInTheirOrderAndLoopsStop)
{
    auto main = StyleSheet::Parse(
        "@import 'a.css'; @import url(b.css) print; @import url('c.css') screen; p { margin-left: 1px }",
        StyleOrigin::Author, "main.css");
    ASSERT_EQ(main->ImportCount(), 3u);
    EXPECT_EQ(main->ImportUrl(0), "a.css");
    EXPECT_EQ(main->ImportUrl(1), "b.css");
    EXPECT_EQ(main->ImportUrl(2), "c.css");
    EXPECT_TRUE(main->SetImport(0, StyleSheet::Parse("p { margin-left: 9px; color: #000001 }", StyleOrigin::Author, "a.css")));
    EXPECT_TRUE(main->SetImport(1, StyleSheet::Parse("p { color: #000002 }", StyleOrigin::Author, "b.css")));
    EXPECT_TRUE(main->SetImport(2, StyleSheet::Parse("@import 'd.css'; p { text-indent: 3px }", StyleOrigin::Author, "c.css")));
    StyleSheet* c = main->imports[2].sheet.get();
    testing::internal::CaptureStderr();
    // The sheet is refused for its own name, main.css, which is that of the sheet importing c.css;
    // the 'd.css' in the import rule does not count.
    EXPECT_FALSE(c->SetImport(0, StyleSheet::Parse("p { color: red }", StyleOrigin::Author, "main.css")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("imports itself"), std::string::npos);

    TestStyleTree tree("<p id=p/>");
    StyleResolver resolver(tree, StyleSettings());
    resolver.AddSheet(main.get());
    const ComputedStyle* s = resolver.StyleFor(tree.Root(), nullptr);
    EXPECT_EQ(s->margin[kSideLeft], Length::Px(1));   // the importing sheet comes after
    EXPECT_EQ(s->color.b, 1);                          // the print sheet is not used
    EXPECT_EQ(s->textIndent, Length::Px(3));

    // A chain of imports stops at its depth.
    auto top = StyleSheet::Parse("@import 'x';", StyleOrigin::Author, "0");
    StyleSheet* at = top.get();
    int attached = 0;
    testing::internal::CaptureStderr();
    // Two rounds more than the limit, so the loop has to end at a refusal. The sheets are named 0,
    // 1, 2 and so on, so none imports itself and depth is left as the reason.
    for (int i = 1; i <= StyleSheet::kMaxImportDepth + 2; i++) {
        auto next = StyleSheet::Parse("@import 'x';", StyleOrigin::Author, std::to_string(i));
        // Taken before the move, which leaves next empty; the sheet itself lives on in its
        // importer.
        StyleSheet* n = next.get();
        if (!at->SetImport(0, std::move(next)))
            break;
        attached++;
        at = n;
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(attached, StyleSheet::kMaxImportDepth);
}
