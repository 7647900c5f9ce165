/*
 * Feeds the style engine input that is huge, deeply nested or costly to match, and checks that the
 * work ends and costs only part of the result. Parsing, var() expansion and rule matching are
 * tried in turn, on sheets and trees built by repeating short strings. Each test also looks for a
 * rule or value that has to survive, so an engine that simply gave up on everything would fail
 * too.
 */
#include "Engine/Style/CssParser.h"
#include "tests/Engine/Style/StyleTestTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// n must not be negative: the cast would turn it into a huge size to reserve.
std::string Repeat(const std::string& s, int n)
{
    std::string out;
    out.reserve(s.size() * size_t(n));
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

}   // namespace

// Hostile sheets end, and drop only what they break: every case is
// followed by a rule that must survive (unless the case swallows the rest
// of the sheet, as an unclosed block does). Nothing here recurses with the
// input's depth, so these finish by construction.
TEST(BoundsTest, DeepAndHugeSheetsEndAndDropOnlyTheirPart)
{
    const struct {
        const char* name;
        std::string css;
        // It is 2 where only a declaration is bad, so p stays beside q, and 1 where a bad selector
        // costs p its whole rule or the unclosed blocks make p swallow q.
        size_t rules;   // including the trailing "q" rule
    } kCases[] = {
        {"blocks 10000 deep", "p { color: red; x: " + Repeat("{", 10000) + Repeat("}", 10000) + "} q { color: blue }", 2},
        {"unclosed blocks", "p { color: red; x: " + Repeat("[(", 10000) + " } q { color: blue }", 1},
        {"not() 10000 deep", Repeat(":not(", 10000) + "p" + Repeat(")", 10000) + " { color: red } q { color: blue }", 1},
        {"10000 compounds", Repeat("a ", 10000) + "{ color: red } q { color: blue }", 1},
        {"10000 children", "a" + Repeat(" > a", 10000) + " { color: red } q { color: blue }", 1},
        {"calc() 1000 deep", "p { width: " + Repeat("calc(", 1000) + "1px" + Repeat(")", 1000) + "; color: red } q { color: blue }", 2},
        {"parens 1000 deep in calc()", "p { width: calc(" + Repeat("(", 1000) + "1px" + Repeat(")", 1000) + "); color: red } q { color: blue }", 2},
        {"@media 10000 deep", Repeat("@media screen { ", 10000) + "p { color: red }" + Repeat("}", 10000) + " q { color: blue }", 1},
        {"a long prelude", Repeat("p, ", 40000) + "p { color: red } q { color: blue }", 1},
        {"a megabyte string", "p { content: '" + std::string(1 << 20, 'x') + "' } q { color: blue }", 2},
        {"an unclosed megabyte comment", "q { color: blue } /*" + std::string(1 << 20, '*'), 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto sheet = StyleSheet::Parse(c.css, StyleOrigin::Author);
        EXPECT_EQ(sheet->rules.size(), c.rules);
    }
}

TEST(BoundsTest, VarExpansionIsBounded)
{
    // Each level doubles: 2^40 bytes if nothing stopped it.
    std::string sheet = "p { --v0: xxxxxxxxxxxxxxxx;";
    for (int i = 1; i <= 40; i++)
        sheet += " --v" + std::to_string(i) + ": var(--v" + std::to_string(i - 1) + ") var(--v" + std::to_string(i - 1) + ");";
    // content asks for the doubled value and margin-left nests its fallbacks 1001 deep, so each
    // meets a different bound. color takes --v3, 8 copies of the 16 x's, which is short enough to
    // be kept; as --v3 is valid, the fallback red is not used.
    sheet += " content: var(--v40); margin-left: var(--nope, " + Repeat("var(--nope, ", 1000) + "1px" +
        Repeat(")", 1000) + "); color: var(--v3, red) }";
    StyledTree t("<p id=p/>", {sheet.c_str()});
    const ComputedStyle* s = t.Of("p");
    EXPECT_EQ(s->content, nullptr);                   // too long: invalid
    EXPECT_EQ(s->margin[kSideLeft], Length::Px(0));   // fallbacks too deep: invalid
    EXPECT_EQ(s->color, kOpaqueBlack);                // "xxx..." is no colour
    ASSERT_NE(s->customs, nullptr);
    EXPECT_EQ(s->customs->Find("--v40"), nullptr);
    ASSERT_NE(s->customs->Find("--v3"), nullptr);
}

TEST(BoundsTest, DeepTreesMatchInLinearTime)
{
    // Without the ancestor filter each element's failed match walks its
    // ancestors once, not once per combination of them.
    std::string markup = Repeat("<div class=a>", 3000) + Repeat("</div>", 3000);
    for (bool filter : {true, false}) {
        SCOPED_TRACE(filter);
        TestStyleTree tree(markup.c_str());
        // The tree has no .x, so the first rule fails even where all seven .a find partners.
        // Trying each choice of partners among up to 3000 ancestors would take far too long.
        auto sheet = StyleSheet::Parse(".x .a .a .a .a .a .a .a { color: red } .a { margin-left: 1px }", StyleOrigin::Author);
        StyleResolver resolver(tree, StyleSettings());
        resolver.SetAncestorFilter(filter);
        resolver.AddSheet(sheet.get());
        const ComputedStyle* parent = nullptr;
        // Each div is the parent of the next, so the style just made is the one to inherit from.
        // This relies on All() listing the tree from the root down, and leaves the innermost div's
        // style in parent.
        for (const auto& e : tree.All())
            parent = resolver.StyleFor(e.get(), parent);
        EXPECT_EQ(parent->color, kOpaqueBlack);
        EXPECT_EQ(parent->margin[kSideLeft], Length::Px(1));
    }
}

TEST(BoundsTest, RulesCostingTooMuchToMatchLeaveOnlyTheAgentSheet)
{
    std::string markup = "<body>" + Repeat("<p>t</p>", 200) + "</body>";
    TestStyleTree tree(markup.c_str());
    auto ua = StyleSheet::Parse("p { margin-left: 2px }", StyleOrigin::UserAgent);
    auto author = StyleSheet::Parse(Repeat("p { color: red }", 1000), StyleOrigin::Author);
    StyleResolver resolver(tree, StyleSettings());
    // 200 paragraphs against 1000 author rules make 200000 pairs, four times this number, so the
    // budget is gone well before the last paragraph.
    resolver.SetMatchBudget(50000);
    resolver.AddSheet(ua.get());
    resolver.AddSheet(author.get());
    testing::internal::CaptureStderr();
    const ComputedStyle* body = resolver.StyleFor(tree.Root(), nullptr);
    const ComputedStyle* last = nullptr;
    for (TestElement* p : tree.Root()->children)
        last = resolver.StyleFor(p, body);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(resolver.OverBudget());
    // One line of output, however many paragraphs are styled after the budget is gone. The last
    // one is black with a 2px margin: the author's red is left out, the agent's rule still
    // applies.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(last->color, kOpaqueBlack);
    EXPECT_EQ(last->margin[kSideLeft], Length::Px(2));
}
