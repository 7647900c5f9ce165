/*
 * Checks how the declarations that reach an element become one computed style: which of them wins,
 * what passes from parent to child, when elements share a result and how var() is replaced. Where
 * a test drives the resolver by hand, it adds the sheets first and styles a parent before its
 * children, because StyleFor takes the parent's style. Many colours are tiny numbers, so that the
 * computed colour tells which declaration it came from.
 */
#include "tests/Engine/Style/StyleTestTree.h"

#include <gtest/gtest.h>

namespace {

// Splits the number into red, green and blue bytes, fully opaque: Hex(0xff0000) is red, and Hex(5)
// is the colour written #000005.
Rgba Hex(uint32_t rgb)
{
    return Rgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
}

}   // namespace

// Which of several rules giving p's colour wins: origin and importance
// first, then specificity, then order; the STYLE attribute beats rules of
// its level; hints lose to every author rule.
TEST(CascadeTest, OriginImportanceSpecificityAndOrder)
{
    const struct {
        const char* name;
        const char* markup;
        const char* userAgent;
        const char* author;
        // The number in the winning colour: 2 stands for #000002, so a failure shows which
        // declaration won instead.
        uint32_t want;
    } kCases[] = {
        {"later wins", "<p id=x/>", "", "p { color: #000001 } p { color: #000002 }", 2},
        {"specific wins", "<p id=x class=c/>", "", "p.c { color: #000001 } p { color: #000002 }", 1},
        {"id beats classes", "<p id=x class='a b c'/>", "", "#x { color: #000001 } .a.b.c { color: #000002 }", 1},
        {"important wins", "<p id=x/>", "", "p { color: #000001 !important } #x { color: #000002 }", 1},
        {"author beats agent", "<p id=x/>", "#x { color: #000001 }", "p { color: #000002 }", 2},
        {"agent important beats author important", "<p id=x/>", "p { color: #000001 !important }",
            "#x { color: #000002 !important }", 1},
        {"style attribute beats ids", "<p id=x style='color: #000003'/>", "", "#x { color: #000002 }", 3},
        {"important beats style attribute", "<p id=x style='color: #000003'/>", "", "p { color: #000002 !important }", 2},
        {"important style attribute wins", "<p id=x style='color: #000003 !important'/>", "",
            "p { color: #000002 !important }", 3},
        {"a bad value leaves the earlier", "<p id=x/>", "", "p { color: #000001 } p { color: nonsense }", 1},
        {"selector list by the matching one", "<p id=x class=c/>", "", "#x, p { color: #000001 } .c { color: #000002 }", 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestStyleTree tree(c.markup);
        StyleResolver resolver(tree, StyleSettings());
        auto ua = StyleSheet::Parse(c.userAgent, StyleOrigin::UserAgent);
        auto author = StyleSheet::Parse(c.author, StyleOrigin::Author);
        resolver.AddSheet(ua.get());
        resolver.AddSheet(author.get());
        const ComputedStyle* s = resolver.StyleFor(tree.Root(), nullptr);
        EXPECT_EQ(s->color, Hex(c.want));
    }
}

TEST(CascadeTest, HintsRankBelowAuthorRulesAndAboveTheAgent)
{
    TestStyleTree tree("<div><p id=a/><p id=b class=c/></div>");
    DeclarationBlock hints;
    ASSERT_TRUE(hints.Add("background-color", "#ff0000"));
    hints.AddPixels(PropertyId::Width, 50);
    // Both are refused and leave the block as it was: the width stays at the 50 pixels added
    // above, as the checks on a and b show.
    EXPECT_FALSE(hints.Add("no-such-property", "1"));
    EXPECT_FALSE(hints.Add("width", "wide"));
    // Both elements point at the one block, which has to outlive the styling. On a the hints beat
    // the agent's blue and 10px; b loses the background to the author's lime but keeps the hinted
    // width, since each property is decided on its own.
    tree.ById("a")->hints = &hints;
    tree.ById("b")->hints = &hints;
    auto ua = StyleSheet::Parse("p { background-color: blue; width: 10px }", StyleOrigin::UserAgent);
    auto author = StyleSheet::Parse(".c { background-color: lime }", StyleOrigin::Author);
    StyleResolver resolver(tree, StyleSettings());
    resolver.AddSheet(ua.get());
    resolver.AddSheet(author.get());
    const ComputedStyle* div = resolver.StyleFor(tree.Root(), nullptr);
    const ComputedStyle* a = resolver.StyleFor(tree.ById("a"), div);
    const ComputedStyle* b = resolver.StyleFor(tree.ById("b"), div);
    EXPECT_EQ(a->backgroundColor, Hex(0xff0000));
    EXPECT_EQ(a->width, Length::Px(50));
    EXPECT_EQ(b->backgroundColor, Hex(0x00ff00));
    EXPECT_EQ(b->width, Length::Px(50));
}

TEST(CascadeTest, InheritanceAndTheWideKeywords)
{
    StyledTree t("<div id=d><p id=p1/><p id=p2/><p id=p3/><p id=p4/><span id=s/></div>",
        {"div { color: #000005; border: 1px solid; margin-left: 7px; font-size: 20px }"
         "#p1 { margin-left: inherit; color: initial }"
         "#p2 { color: unset; margin-left: unset; border-top-width: 4px }"
         "#p3 { font-size: 2em; margin-left: 1em; line-height: 150% }"
         "#p4 { border-style: solid; border-color: red; border-left-color: currentColor; color: #000006 }"
         "div { line-height: 1.5 } #s { font-size: 10px }"});
    const ComputedStyle* d = t.Of("d");
    EXPECT_EQ(d->borderColor[kSideTop], Hex(5));   // currentColor by default
    EXPECT_EQ(d->borderWidth[kSideTop], 1);
    const ComputedStyle* p1 = t.Of("p1");
    // Margins are not inherited by default, so the 7px come from the inherit keyword; initial in
    // turn gives black rather than the div's colour.
    EXPECT_EQ(p1->margin[kSideLeft], Length::Px(7));
    EXPECT_EQ(p1->color, kOpaqueBlack);
    const ComputedStyle* p2 = t.Of("p2");
    // unset means inherit for color, which is an inherited property, and initial for margin-left,
    // which is not: #000005 from the div, but 0 instead of its 7px.
    EXPECT_EQ(p2->color, Hex(5));
    EXPECT_EQ(p2->margin[kSideLeft], Length::Px(0));
    EXPECT_EQ(p2->borderWidth[kSideTop], 0);   // no style: no width
    const ComputedStyle* p3 = t.Of("p3");
    // The font size has to be settled first: 2em of the parent's 20px is 40, and on that 1em of
    // margin is 40 and 150% of line height is 60, kept in pixels.
    EXPECT_EQ(p3->fontSize, 40);
    EXPECT_EQ(p3->margin[kSideLeft], Length::Px(40));
    EXPECT_EQ(p3->lineHeight.type, LineHeight::kPx);
    EXPECT_EQ(p3->lineHeight.value, 60);
    const ComputedStyle* p4 = t.Of("p4");
    EXPECT_EQ(p4->borderColor[kSideTop], Hex(0xff0000));
    // currentColor stands for p4's own colour, even though that is declared after the border.
    EXPECT_EQ(p4->borderColor[kSideLeft], Hex(6));
    EXPECT_EQ(p4->borderWidth[kSideTop], 3);   // medium
    // A number line height is inherited as the number.
    const ComputedStyle* s = t.Of("s");
    EXPECT_EQ(s->lineHeight.type, LineHeight::kNumber);
    // 1.5 times the span's own 10px is 15; a height worked out on the div's 20px would have been
    // 30.
    EXPECT_EQ(s->lineHeight.Pixels(s->fontSize), 15);
    EXPECT_EQ(s->borderWidth[kSideTop], 0);   // borders are not inherited
}

TEST(CascadeTest, ElementsMatchingTheSameRulesShareOneStyle)
{
    StyledTree t("<body><p id=a class=x>t</p><p id=b class=x>t</p><p id=c class=y>t</p>"
                 "<p id=d style='color: red'/><p id=e style='color: red'/><p id=f style='color: blue'/></body>",
        {".x { color: green } p { margin: 0 }"});
    // Of gives a pointer, so equality here means the very same object and not just equal values.
    EXPECT_EQ(t.Of("a"), t.Of("b"));
    EXPECT_NE(t.Of("a"), t.Of("c"));
    EXPECT_EQ(t.Of("d"), t.Of("e"));
    EXPECT_NE(t.Of("d"), t.Of("f"));
    // Seven elements, five styles: b and e are the two that reuse one, e because its STYLE
    // attribute says the same as d's.
    EXPECT_EQ(t.resolver.StylesMade(), 5u);   // body, a=b, c, d=e, f
    EXPECT_EQ(t.resolver.StylesShared(), 2u);
}

TEST(CascadeTest, CustomPropertiesAndVar)
{
    StyledTree t("<div id=d><p id=p1/><p id=p2/><p id=p3/><p id=p4/><p id=p5/><p id=p6/><p id=p7/></div>",
        {"div { --c: #000007; --w: 3px; --pad: 1px 2px; }"
         "#p1 { color: var(--c); margin-left: var(--w) }"
         "#p2 { color: var(--missing, #000008); padding: var(--pad) }"
         "#p3 { --a: var(--b); --b: var(--a, 9px); margin-left: var(--b, 5px); color: var(--a, #000009) }"
         "#p4 { --w: calc(var(--w) * 2); margin-left: var(--w); width: var(--w)px }"
         "#p5 { color: var(--w) }"
         "#p6 { --c: initial; color: var(--c, #00000a) }"
         "#p7 { --x: var(--x); margin: var(--y) }"});
    EXPECT_EQ(t.Of("p1")->color, Hex(7));
    EXPECT_EQ(t.Of("p1")->margin[kSideLeft], Length::Px(3));
    // Nothing sets --missing, so the fallback counts. --pad holds two values for a shorthand,
    // which can be split only after substitution: 1px for top and bottom, 2px for left and right.
    EXPECT_EQ(t.Of("p2")->color, Hex(8));
    EXPECT_EQ(t.Of("p2")->padding[kSideTop], Length::Px(1));
    EXPECT_EQ(t.Of("p2")->padding[kSideLeft], Length::Px(2));
    // A cycle makes both invalid, fallbacks and all.
    EXPECT_EQ(t.Of("p3")->margin[kSideLeft], Length::Px(5));
    // A fallback given where the broken property is used still counts, hence 5px and #000009; the
    // 9px inside --b's own definition does not.
    EXPECT_EQ(t.Of("p3")->color, Hex(9));
    // var() refers to the parent's value inside its own redefinition, and
    // substitution keeps tokens apart ("3px" then "px" is not "3pxpx").
    EXPECT_EQ(t.Of("p4")->margin[kSideLeft], Length::Px(0));
    EXPECT_EQ(t.Of("p4")->width, Length::Auto());
    // Invalid after substitution: as if unset (color inherits).
    EXPECT_EQ(t.Of("p5")->color, kOpaqueBlack);
    // initial leaves --c without a value on p6, hiding the div's #000007, so the fallback is used.
    EXPECT_EQ(t.Of("p6")->color, Hex(10));
    EXPECT_EQ(t.Of("p7")->margin[kSideTop], Length::Px(0));
}
