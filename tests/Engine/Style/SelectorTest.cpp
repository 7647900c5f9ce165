/*
 * Tests selector lists from text to match: which ones are valid, what specificity they get, how
 * an+b arguments are read and which elements of a small tree they pick. Parse tokenizes the text
 * and calls ParseSelectorList; Matching builds on it and tries each parsed selector on each
 * element. Invalid entries are marked in the tables by numbers that no valid case uses, and those
 * cases check only that parsing fails.
 */
#include "Engine/Style/SelectorMatcher.h"
#include "tests/Engine/Style/StyleTestTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Returns whether the text is a valid list. The tokenizer and tokens are gone on return while
// callers go on using the selectors in out, so those must not point into them.
bool Parse(const char* text, std::vector<Selector>* out)
{
    CssTokenizer tok(text);
    std::vector<CssToken> tokens;
    for (CssToken t = tok.Next(); t.type != CssTokenType::EndOfFile; t = tok.Next())
        tokens.push_back(t);
    // Trailing blanks are not part of a prelude the parser hands over.
    while (!tokens.empty() && tokens.back().type == CssTokenType::Whitespace)
        tokens.pop_back();
    return ParseSelectorList(tokens.data(), tokens.size(), out);
}

// Ids of the fixture's elements the selector matches, in document order.
std::string Matching(const TestStyleTree& tree, const char* selector)
{
    std::vector<Selector> list;
    // No list of IDs in the table reads "invalid", so a selector rejected by mistake fails its
    // case, even one that expects no match.
    if (!Parse(selector, &list))
        return "invalid";
    SelectorMatcher m(tree);
    std::string out;
    for (const auto& e : tree.All()) {
        bool any = false;
        // An element goes into the result once, however many selectors of the list match it.
        for (const Selector& s : list)
            any = any || m.Matches(s, e.get());
        if (any) {
            auto id = e->attrs.find("id");
            // Elements without an ID show by tag name, so an unexpected match still appears in the
            // output.
            out += (out.empty() ? "" : " ") + (id != e->attrs.end() ? id->second : e->name);
        }
    }
    return out;
}

}   // namespace

TEST(SelectorTest, SpecificityAndValidity)
{
    // :not() adds nothing itself but counts its most specific argument: ":not(.a, #b)" gives
    // 1,0,0. A pseudo-element counts as a type, so "a:hover::before" gives 0,1,2, and the old
    // single-colon form counts the same.
    const struct {
        const char* selector;
        int ids, classes, types;   // -1: invalid
    } kCases[] = {
        {"*", 0, 0, 0},
        {"li", 0, 0, 1},
        {"ul li", 0, 0, 2},
        {"ul ol+li", 0, 0, 3},
        {"h1 + *[rel=up]", 0, 1, 1},
        {"ul ol li.red", 0, 1, 3},
        {"li.red.level", 0, 2, 1},
        {"#x34y", 1, 0, 0},
        {"#s12:not(FOO)", 1, 0, 1},
        {":not(.a, #b)", 1, 0, 0},
        {"a:hover::before", 0, 1, 2},
        {"p:before", 0, 0, 2},
        {"li:nth-child(2n+1):nth-last-of-type(-n+3)", 0, 2, 1},
        {"html > body ~ p:first-child:lang(en)", 0, 2, 3},
        {"[a~=b][c|=d][e^=f][g$='h'][i*=j i][k=l s]", 0, 6, 0},
        {"p:foo", -1, 0, 0},
        {"p::first-line", -1, 0, 0},
        {"p::before span", -1, 0, 0},
        {"p:not(:not(a))", -1, 0, 0},
        {"p:not(::before)", -1, 0, 0},
        {"ns|p", -1, 0, 0},
        {"p,", -1, 0, 0},
        {"p > > q", -1, 0, 0},
        {"#123", -1, 0, 0},
        {"p:nth-child(2n+)", -1, 0, 0},
        {"p:nth-child(n of p)", -1, 0, 0},
        {"[a=]", -1, 0, 0},
        {"[a=b x]", -1, 0, 0},
        {".", -1, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.selector);
        std::vector<Selector> list;
        bool ok = Parse(c.selector, &list);
        // Only ids serves as the validity mark; the other two columns of an invalid row are not
        // read.
        EXPECT_EQ(ok, c.ids >= 0);
        // Both conditions are needed: if parsing and table disagree, the line above has already
        // reported it, and list may be empty.
        if (ok && c.ids >= 0) {
            ASSERT_EQ(list.size(), 1u);
            // Three fields in one number, ten bits each for classes and types, so that a plain
            // integer comparison ranks ids first, then classes, then types. For "ul ol li.red" it
            // is 1 << 10 | 3, or 1027.
            EXPECT_EQ(list[0].specificity, uint32_t(c.ids << 20 | c.classes << 10 | c.types));
        }
    }
}

TEST(SelectorTest, NthArgumentsReadAsAnPlusB)
{
    // 99 marks arguments that must be rejected. Blanks are allowed around the sign before b, so
    // "2n + 1" and "2n- 1" are read, but not between a leading sign and n, as in "+ n". A sign
    // with no number after it ("3n-") and two signs in a row ("n+-1") fail as well.
    const struct {
        const char* arg;
        int a, b;
    } kCases[] = {
        {"odd", 2, 1}, {"EVEN", 2, 0}, {"5", 0, 5}, {"-3", 0, -3}, {"n", 1, 0}, {"-n", -1, 0}, {"+n", 1, 0},
        {"2n", 2, 0}, {"2n+1", 2, 1}, {"2n + 1", 2, 1}, {"2n- 1", 2, -1}, {"2n -1", 2, -1}, {"-n+3", -1, 3},
        {"n-2", 1, -2}, {"-n-2", -1, -2}, {"3n-", 99, 99}, {"+ n", 99, 99}, {"2.5n", 99, 99}, {"n+-1", 99, 99},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.arg);
        std::vector<Selector> list;
        std::string text = std::string(":nth-child(") + c.arg + ")";
        bool ok = Parse(text.c_str(), &list);
        EXPECT_EQ(ok, c.a != 99);
        if (ok && c.a != 99) {
            // The text is a single pseudo-class, so the first part of the only selector carries a
            // and b.
            EXPECT_EQ(list[0].parts[0].a, c.a);
            EXPECT_EQ(list[0].parts[0].b, c.b);
        }
    }
}

TEST(SelectorTest, MatchingOverASmallTree)
{
    // Details of the markup serve single cases: the double blank in body's class checks how names
    // are split, a2 has no href and so is no link, and li2 is the only list item with text, hence
    // the only one not :empty.
    TestStyleTree tree(
        "<html id=html lang=en-GB>"
        "<body id=body class='page  main'>"
        "<h1 id=h1>t</h1>"
        "<p id=p1 class=intro title='a b c'>t<a id=a1 href=x.html>t</a><a id=a2 name=n>t</a></p>"
        "<p id=p2 data-x=Hello-World>t<span id=s1 class=intro>t</span></p>"
        "<ul id=ul><li id=li1/><li id=li2>t</li><li id=li3 class=x/><li id=li4/><li id=li5/></ul>"
        "<div id=d1><em id=e1>t</em><p id=p3/></div>"
        "<input id=i1 type=CHECKBOX/>"
        "</body></html>");
    // Markup cannot express these states, so they are set by hand before matching. Hover is set on
    // a1 alone and not on its ancestors, which is why "p:hover a" finds nothing.
    tree.ById("i1")->states = kStateChecked | kStateEnabled;
    tree.ById("a1")->states = kStateHover;
    // Results are in document order, not in the order of the list: "h1 ~ p span, div > p" gives
    // s1, then p3. For :nth-last-child(-n+2) the positions from the end are 2 and 1, so li4 and
    // li5. span:lang(en) matches through the en-GB set on html. An empty string after ^= matches
    // nothing, although each value starts with it.
    const struct {
        const char* selector;
        const char* ids;
    } kCases[] = {
        {"p", "p1 p2 p3"},
        {"P.intro", "p1"},
        {".intro", "p1 s1"},
        {".main.page", "body"},
        {"#p2 span", "s1"},
        {"body > p", "p1 p2"},
        {"html p", "p1 p2 p3"},
        {"html > p", ""},
        {"h1 + p", "p1"},
        {"h1 ~ p", "p1 p2"},
        {"h1 ~ p span, div > p", "s1 p3"},
        {"ul > li:first-child", "li1"},
        {"li:last-child", "li5"},
        {"li:nth-child(2n+1)", "li1 li3 li5"},
        {"li:nth-child(even)", "li2 li4"},
        {"li:nth-last-child(-n+2)", "li4 li5"},
        {"li:nth-child(3)", "li3"},
        {"body > :first-of-type", "h1 p1 ul d1 i1"},
        {"p:last-of-type", "p2 p3"},
        {"em:only-of-type, em:only-child", "e1"},
        {"li:not(.x):not(:first-child)", "li2 li4 li5"},
        {"li:not(.x, #li5, :empty)", "li2"},
        {"li:empty", "li1 li3 li4 li5"},
        {":root", "html"},
        {"a:link", "a1"},
        {"a:hover", "a1"},
        {"p:hover a", ""},
        {"[href]", "a1"},
        {"[title~=b]", "p1"},
        {"[title~='a b']", ""},
        {"[lang|=en]", "html"},
        {"[data-x^=Hello]", "p2"},
        {"[data-x$=world]", ""},
        {"[data-x$=world i]", "p2"},
        {"[data-x*='o-W']", "p2"},
        {"[data-x^='']", ""},
        {"input[type=checkbox]", "i1"},
        {"input:checked:enabled", "i1"},
        {":disabled", ""},
        {"span:lang(en)", "s1"},
        {"span:lang(fr)", ""},
        {"#li3 ~ li", "li4 li5"},
        {"#li3 + li", "li4"},
        {"ul ~ div em", "e1"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.selector);
        EXPECT_EQ(Matching(tree, c.selector), c.ids);
    }
}
