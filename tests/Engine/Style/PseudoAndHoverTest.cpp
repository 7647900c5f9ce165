/*
 * Tests how the resolver answers for ::before and ::after, how it reports the effect of :hover,
 * and what the user agent sheet gives common HTML elements. Each test builds a StyledTree, which
 * parses its sheets and styles all elements at once; the test then reads a computed style by ID or
 * asks the resolver directly. Changing an element's states afterwards does not touch the stored
 * styles, so the hover test calls StyleFor again itself.
 */
#include "Engine/Style/UserAgentSheet.h"
#include "tests/Engine/Style/StyleTestTree.h"

#include <gtest/gtest.h>

TEST(PseudoAndHoverTest, BeforeAndAfterNeedContent)
{
    // The doubled backslash leaves the CSS escape \41, the letter A, so the two content strings
    // join to "xA". The single-colon .q:after rule and the .q::after rule address the same
    // pseudo-element.
    StyledTree t("<div><p id=a class=q/><p id=b/></div>",
        {"p::before { content: 'x' \"\\41\"; color: red } .q:after { color: blue } p { color: green }"
         ".q::after { display: none; content: 'gone' }"});
    const ComputedStyle* a = t.Of("a");
    const ComputedStyle* before = t.resolver.PseudoStyleFor(t.tree.ById("a"), PseudoElement::Before, a);
    // ASSERT stops the test here, since the next lines dereference the pointer.
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(*before->content, "xA");
    EXPECT_EQ(before->color, (Rgba{255, 0, 0, 255}));
    // It has content, but display: none wins and no style is returned.
    EXPECT_EQ(t.resolver.PseudoStyleFor(t.tree.ById("a"), PseudoElement::After, a), nullptr);
    // The element's own style is not a pseudo-element's.
    EXPECT_EQ(a->content, nullptr);
    EXPECT_EQ(a->color, (Rgba{0, 128, 0, 255}));
    StyledTree none("<p id=p/>", {"p { color: red }"});
    // With no ::before rule at all the answer is null too.
    EXPECT_EQ(none.resolver.PseudoStyleFor(none.tree.ById("p"), PseudoElement::Before, none.Of("p")), nullptr);
}

TEST(PseudoAndHoverTest, HoverRestylesWhatItMust)
{
    // The answer depends on where :hover stands in the selector. In the last compound only the
    // hovered element itself can change; before a combinator, as in "li:hover > ul", other
    // elements change with it. Being inside :not() makes no difference to this.
    const struct {
        const char* sheet;
        HoverRestyle want;
    } kCases[] = {
        {"a { color: red }", HoverRestyle::kNone},
        {"a:hover { color: red }", HoverRestyle::kChangedElements},
        {"li:hover > ul { display: block }", HoverRestyle::kChangedElementsAround},
        {"a:not(:hover) { color: red }", HoverRestyle::kChangedElements},
        {"div:not(:hover) a { color: red }", HoverRestyle::kChangedElementsAround},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.sheet);
        // The lone p matches none of the sheets' subjects, so the answer comes from the selectors,
        // not from matched elements.
        StyledTree t("<p/>", {c.sheet});
        EXPECT_EQ(t.resolver.HoverRestyleNeeded(), c.want);
    }
    // Which elements' hover changes reach others, and where.
    StyledTree around("<body id=body><ul id=ul><li id=li><ul/></li></ul><div id=x class=x/><p/></body>",
        {"li:hover > ul { display: block } .x:hover + p { color: red } body:hover { color: red }"});
    // Reach follows the combinator after :hover: ">" gives descendants, "+" gives later siblings.
    EXPECT_EQ(around.resolver.HoverReachOf(around.tree.ById("li")), RuleSet::kReachDescendants);
    EXPECT_EQ(around.resolver.HoverReachOf(around.tree.ById("x")), RuleSet::kReachLaterSiblings);
    // This ul is only the subject of a rule, and body:hover styles nothing but body, so neither
    // reaches another element. Zero does not mean that the element's own style stays the same.
    EXPECT_EQ(around.resolver.HoverReachOf(around.tree.ById("ul")), 0u);
    EXPECT_EQ(around.resolver.HoverReachOf(around.tree.ById("body")), 0u);

    StyledTree t("<p id=p><a id=a href=x>t</a></p>", {"a:hover { color: red } a { color: blue }"});
    const ComputedStyle* before = t.Of("a");
    t.tree.ById("a")->states |= kStateHover;
    const ComputedStyle* hovered = t.resolver.StyleFor(t.tree.ById("a"), t.Of("p"));
    // a:hover wins although the plain a rule comes later, as its pseudo-class adds specificity.
    EXPECT_EQ(hovered->color, (Rgba{255, 0, 0, 255}));
    t.tree.ById("a")->states &= ~kStateHover;
    // Compares pointers, not values: without the hover bit the resolver has to hand back the very
    // style object it gave at first.
    EXPECT_EQ(t.resolver.StyleFor(t.tree.ById("a"), t.Of("p")), before);
}

TEST(PseudoAndHoverTest, UserAgentSheetGivesTheHtmlDefaults)
{
    // No author sheets are given, so all values below come from the user agent sheet or from
    // defaults. The upper-case HIDDEN checks that the type value is matched without regard to
    // case.
    StyledTree t("<html id=html><head id=head><title id=title/></head><body id=body>"
                 "<h1 id=h1>t</h1><ul id=ul><li id=li>t<ul id=ul2><li id=li2/></ul></li></ul><b id=b>t</b>"
                 "<a id=a href=x>t</a><pre id=pre>t</pre><table id=table><tr id=tr><td id=td/></tr></table>"
                 "<input id=hidden type=HIDDEN/></body></html>",
        {}, true);
    EXPECT_EQ(t.Of("html")->display, Display::Block);
    EXPECT_EQ(t.Of("head")->display, Display::None);
    EXPECT_EQ(t.Of("body")->margin[kSideTop], Length::Px(8));
    // Twice the 16px default. The margin two lines down is 0.67 of this size, not of the parent's.
    EXPECT_EQ(t.Of("h1")->fontSize, 32);
    EXPECT_EQ(t.Of("h1")->fontWeight, 700);
    EXPECT_EQ(t.Of("h1")->margin[kSideTop].px, 32 * 0.67f);
    EXPECT_EQ(t.Of("ul")->padding[kSideLeft], Length::Px(40));
    EXPECT_EQ(t.Of("li")->display, Display::ListItem);
    EXPECT_EQ(t.Of("li")->listStyleType, ListStyleType::Disc);
    // A list inside a list changes its marker and, as checked next, loses its vertical margin.
    EXPECT_EQ(t.Of("li2")->listStyleType, ListStyleType::Circle);
    EXPECT_EQ(t.Of("ul2")->margin[kSideTop], Length::Px(0));
    EXPECT_EQ(t.Of("b")->fontWeight, 700);
    EXPECT_EQ(t.Of("a")->color, (Rgba{0, 0, 0xFF, 255}));
    EXPECT_EQ(t.Of("a")->decorationsInEffect, kDecorationUnderline);
    EXPECT_EQ(*t.Of("pre")->fontFamily, "monospace");
    EXPECT_EQ(t.Of("pre")->whiteSpace, WhiteSpace::Pre);
    EXPECT_EQ(t.Of("table")->display, Display::Table);
    EXPECT_EQ(t.Of("tr")->display, Display::TableRow);
    EXPECT_EQ(t.Of("td")->display, Display::TableCell);
    EXPECT_EQ(t.Of("hidden")->display, Display::None);
    // Every rule of the sheet parses.
    size_t rules = 0;
    // Counting "}" equals counting rules only while the sheet has no nested blocks and no braces
    // in comments or strings. A rule the parser drops makes the two counts differ; a single
    // dropped declaration does not, unless it leaves its rule empty.
    std::string text = UserAgentStyleText();
    for (char c : text)
        rules += c == '}';
    EXPECT_EQ(UserAgentStyleSheet().rules.size(), rules);
}
