#include "Engine/Layout/Constraint.h"
#include "Engine/Layout/DocDump.h"
#include "Engine/Layout/Style.h"
#include "tests/Engine/Layout/LayoutTestSupport.h"

#include <regex>

TEST(PlacementTest, GapsAndLineBreaksFollowTheSource)
{
    // The fake frame's blank is 7 pixels wide, as is every byte.
    const struct {
        const char* html;
        int width;
        const char* word;
        int n;
        int x;
        int y;
        int w;
    } kCases[] = {
        // White space after a run: the width of a blank.
        {"a bb", 600, "a", 0, 0, 0, 14},
        {"a bb", 600, "bb", 0, 14, 0, 14},
        {"a <b>bb</b>", 600, "bb", 0, 14, 0, 14},
        {"a<b> bb</b>", 600, "bb", 0, 14, 0, 14},
        {"<b>a </b>bb", 600, "bb", 0, 14, 0, 14},
        {"a\nbb", 600, "bb", 0, 14, 0, 14},
        // Runs that touch: no gap.
        {"in<b>side</b>word", 600, "side", 0, 14, 0, 28},
        {"in<b>side</b>word", 600, "word", 0, 42, 0, 28},
        {"f(<i>x</i>)", 600, ")", 0, 21, 0, 7},
        {"a<a href=u>b</a><!-- c -->c", 600, "c", 0, 14, 0, 7},
        // The blank after the last word of a line may pass the band's
        // right edge: aaaa and its blank take 35 pixels, bbbb 28 more.
        {"aaaa bbbb", 62, "bbbb", 0, 35, 0, 28},
        {"aaaa bbbb", 61, "bbbb", 0, 0, 16, 28},
        // A line never breaks between touching runs: they move to the next
        // line together, and stay together even on a line too short.
        {"xx aaa<b>bbb</b>", 62, "aaa", 0, 21, 0, 21},
        {"xx aaa<b>bbb</b>", 61, "aaa", 0, 0, 16, 21},
        {"xx aaa<b>bbb</b>", 61, "bbb", 0, 21, 16, 21},
        {"aaaa<b>bbbb</b>", 40, "bbbb", 0, 28, 0, 28},
        // A tag that makes a box or a break of its own separates runs.
        {"aaa<wbr>bbb", 30, "bbb", 0, 0, 16, 21},
        {"a<br>b", 600, "a", 0, 0, 0, 7},
        // A word wider than the band stays on its empty line; the next wraps.
        {"abcdefgh x", 20, "abcdefgh", 0, 0, 0, 63},
        {"abcdefgh x", 20, "x", 0, 0, 16, 7},
        {"x abcdefgh", 20, "abcdefgh", 0, 0, 16, 56},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.html) + " width " + std::to_string(c.width) + " " + c.word);
        Page page(c.html, c.width);
        StrDocElem* run = page.Run(c.word, c.n);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->x, c.x);
        EXPECT_EQ(run->y, c.y);
        EXPECT_EQ(run->w, c.w);
        EXPECT_EQ(run->h, 16);
    }
}

TEST(PlacementTest, GapsTakeTheBlankOfTheirFont)
{
    // A frame whose fixed font has wide blanks (9 pixels) and whose other
    // font has narrow ones (1 pixel, below the least gap).
    struct FontBlanks : FakeFrame {
        void StringDim(const char* text, const Style* style, int* width, int* height) override
        {
            FakeFrame::StringDim(text, style, width, height);
            if (std::strcmp(text, " ") == 0)
                *width = style != nullptr && style->fixed ? 9 : 1;
        }
    };
    const struct {
        const char* html;
        const char* word;
        int gap;
    } kCases[] = {
        {"a b", "a", 2},                                  // never less than 2
        {"<code>x y</code>", "x", 9},                     // the blank is the code's
        {"<code>x </code>y", "x", 9},
        {"<code>x</code> y", "x", 2},                     // past the code: the text's
        {"a <code>y</code>", "a", 2},
        {"<code>x</code> <code>y</code>", "x", 9},
        {"<code>x</code><b> y</b>", "x", 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        FontBlanks frame;
        DocFormater f;
        ParseQuietly(f, c.html);
        f.AttachToFrame(&frame);
        f.format();
        StrDocElem* run = nullptr;
        for (DocElem* e = f.LastAdded(); e != nullptr; e = e->sourcePrev)
            if (auto* s = dynamic_cast<StrDocElem*>(e); s && std::strcmp(s->text, c.word) == 0)
                run = s;
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->gap, c.gap);
        EXPECT_EQ(run->w, 7 + c.gap);
    }
}

TEST(PlacementTest, TouchingRunsAreOneWordForTheirBand)
{
    // The group's width is the least its band can be.
    Page page("<b>ab</b>cd<i>ef</i> g");
    EXPECT_EQ(page.Run("ab")->minWidth, 14 + 14 + 21);
    EXPECT_EQ(page.Run("cd")->minWidth, 14);
    EXPECT_EQ(page.formatter.Root()->constraint->minWidth, 49);
    // The group's width follows a gap made narrower by the next run's font.
    Page code("p<code>x</code> y");
    EXPECT_EQ(code.Run("p")->minWidth, 7 + 7 + 7);
}

TEST(PlacementTest, OverflowWidensTheDocumentBand)
{
    Page page("x abcdefgh", 20);
    EXPECT_NE(page.out.find("significant right 55 was 20\n"), std::string::npos) << page.out;
    EXPECT_EQ(page.frame.frameWidth, 55);
    EXPECT_EQ(page.frame.frameHeight, 32);
}

TEST(PlacementTest, BreakGaps)
{
    const struct {
        const char* html;
        int textY;    // y of T
        int afterY;   // y of z
    } kCases[] = {
        {"a <h1>T</h1>z", 22, 38},
        {"a <h2>T</h2>z", 21, 37},
        {"a <h3>T</h3>z", 20, 36},
        {"a <h4>T</h4>z", 18, 34},
        {"a <h5>T</h5>z", 17, 33},
        {"a <h6>T</h6>z", 16, 32},
        {"a <p>T</p>z", 21, 37},
        {"a <p>T z", 21, 21},
        {"a <br>T z", 16, 16},
        {"a <ul><li>T</ul>z", 16, 32},
        {"a <hr>T z", 33, 33},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        Page page(c.html);
        ASSERT_NE(page.Run("T"), nullptr);
        ASSERT_NE(page.Run("z"), nullptr);
        EXPECT_EQ(page.Run("T")->y, c.textY);
        EXPECT_EQ(page.Run("z")->y, c.afterY);
    }
}

// The elements newer than the old vocabulary: the blocks start and end
// lines like DIV, the inline ones stay in the line, and none of them is
// reported as unknown or without a class. A closing FORM or DL ends the
// line too.
TEST(PlacementTest, NewerElementsBreakLinesLikeTheirKind)
{
    const struct {
        const char* tag;
        bool block;
    } kCases[] = {{"section", true}, {"article", true}, {"nav", true}, {"header", true}, {"footer", true},
        {"main", true}, {"aside", true}, {"figure", true}, {"figcaption", true}, {"address", true},
        {"hgroup", true}, {"details", true}, {"summary", true}, {"form", true}, {"mark", false}, {"s", false},
        {"picture", false}};
    for (const auto& c : kCases) {
        std::string html = std::string("a <") + c.tag + ">b</" + c.tag + "> c";
        SCOPED_TRACE(html);
        Page page(html);
        EXPECT_EQ(page.Run("b")->y, c.block ? 16 : 0);
        EXPECT_EQ(page.Run("c")->y, c.block ? 32 : 0);
        EXPECT_EQ(page.err, "");
    }
    Page list("<dl><dt>a<dd>b</dl>c");
    EXPECT_EQ(list.Run("c")->y, 32);
    EXPECT_EQ(list.Run("c")->x, 0);
    // A template's content is never laid out nor drawn.
    Page hidden("a<template><b>b</b><table><tr><td>x</table></template>c");
    EXPECT_EQ(hidden.Run("c")->x, 7);
    EXPECT_EQ(hidden.Run("c")->y, 0);
    hidden.frame.ClearLog();
    hidden.formatter.Draw(false);
    EXPECT_EQ(hidden.frame.Calls("DrawString"), (std::vector<std::string>{"DrawString 0 13 7 a", "DrawString 7 13 7 c"}));
}

TEST(PlacementTest, ListItemsAreIndentedAfterTheirMarker)
{
    // The marker (a 5-pixel bullet and 8 pixels of gap) stands in the
    // list's indentation of 32 pixels, left of the text.
    Page page("<ul><li>one two<li>three</ul>after", 72);
    EXPECT_EQ(page.Elem("LI")->x, 19);
    EXPECT_EQ(page.Elem("LI")->w, 13);
    EXPECT_EQ(page.Run("one")->x, 32);
    // An item's further lines start under its text.
    EXPECT_EQ(page.Run("two")->x, 32);
    EXPECT_EQ(page.Run("two")->y, 16);
    EXPECT_EQ(page.Elem("LI", 1)->y, 32);
    EXPECT_EQ(page.Run("three")->x, 32);
    // The line after the list starts where the list does.
    EXPECT_EQ(page.Run("after")->x, 0);
    EXPECT_EQ(page.Run("after")->y, 48);
}

// An item whose content starts with a block keeps its marker on the
// block's first line, the block's space above moving above the marker; a
// nested list's first item shares the line with the outer marker, each
// marker at its own level.
TEST(PlacementTest, AnItemStartingWithABlockKeepsItsMarkerBesideIt)
{
    const struct {
        const char* html;
        int markerY;
        int textX;
        int textY;
    } kCases[] = {
        {"<ul><li><p>T</ul>", 5, 32, 5},
        {"<ul><li><h1>T</h1></ul>", 6, 32, 6},
        {"<ul><li><div>T</div></ul>", 0, 32, 0},
        {"<ul><li><pre>T</pre></ul>", 0, 32, 0},
        {"<ul><li><ul><li>T</ul></ul>", 0, 64, 0},
        // A line break is not a block: the marker stays alone.
        {"<ul><li><br>T</ul>", 0, 32, 16},
        {"<ul><li>x<p>T</ul>", 0, 32, 21},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        Page page(c.html);
        ASSERT_NE(page.Run("T"), nullptr);
        EXPECT_EQ(page.Elem("LI")->y, c.markerY);
        EXPECT_EQ(page.Run("T")->x, c.textX);
        EXPECT_EQ(page.Run("T")->y, c.textY);
    }
    Page nested("<ul><li><ul><li>T</ul></ul>");
    EXPECT_EQ(nested.Elem("LI", 0)->x, 19);
    EXPECT_EQ(nested.Elem("LI", 1)->x, 51);
    EXPECT_EQ(nested.Elem("LI", 1)->y, 0);
}

TEST(PlacementTest, RuleInAListWidensItsBand)
{
    Page page("<ul><li>x<hr></ul>");
    DocElem* hr = page.Elem("HR");
    ASSERT_NE(hr, nullptr);
    EXPECT_EQ(hr->x, 32);   // under the item's text
    EXPECT_EQ(hr->w, 600);
    int ul = page.Elem("UL")->id;
    std::string warning = "Warning: Tag HR(" + std::to_string(hr->id) + "): constraint from UL(" + std::to_string(ul)
        + ") too small : got 600, needs 631\n";
    EXPECT_NE(page.err.find(warning), std::string::npos) << page.err;
    EXPECT_NE(page.out.find("update id=" + std::to_string(ul) + " significant right 631 was 600\n"), std::string::npos);
    EXPECT_EQ(page.frame.frameWidth, 631);
}

TEST(PlacementTest, RuleWidths)
{
    const struct {
        const char* html;
        int w;
    } kCases[] = {{"<hr width=50%>", 300}, {"<hr width=120>", 120}, {"<hr width=-5>", 600}, {"<hr>", 600}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        Page page(c.html);
        DocElem* hr = page.Elem("HR");
        ASSERT_NE(hr, nullptr);
        EXPECT_EQ(hr->w, c.w);
        EXPECT_EQ(hr->h, 15);
        page.frame.ClearLog();
        page.formatter.Draw(false);
        EXPECT_EQ(page.frame.Calls("DrawRect"),
            std::vector<std::string>{"DrawRect 10 7 " + std::to_string(c.w - 20) + " 4 1"});   // the rule is 2 pixels down
    }
}

TEST(PlacementTest, FrameGetsTheDocumentSize)
{
    Page page("one two<br>three");
    EXPECT_EQ(page.frame.frameWidth, 600);
    EXPECT_EQ(page.frame.frameHeight, 32);
    Page empty("");
    EXPECT_EQ(empty.formatter.Root(), nullptr);
    EXPECT_EQ(empty.frame.frameWidth, -1);
}

// Element ids written as "(id)" in diagnostics, counted from the
// document's first element as the dump counts them.
static std::string RelativeIds(const std::string& text, int base)
{
    static const std::regex kId("\\(([0-9]+)\\)");
    std::string out;
    auto last = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), kId), end; it != end; ++it) {
        out.append(last, text.cbegin() + it->position());
        out += "(" + std::to_string(std::stoi((*it)[1]) - base) + ")";
        last = text.cbegin() + it->position() + it->length();
    }
    out.append(last, text.cend());
    return out;
}

// Fixture pages: the first line "<!-- width=N -->" gives the frame width;
// the expected file holds the element tree with boxes and the warnings.
TEST(PlacementTest, Fixtures)
{
    std::vector<std::string> inputs = FixtureFiles("layout", ".html");
    ASSERT_FALSE(inputs.empty());
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        std::string html = ReadFile(input);
        int width = 600;
        std::sscanf(html.c_str(), "<!-- width=%d", &width);
        Page page(html, width);
        std::string actual = DumpElements(page.formatter.Root(), DumpBoxes::kYes) + "--- frame "
            + std::to_string(page.frame.frameWidth) + "x" + std::to_string(page.frame.frameHeight) + "\n--- stderr\n"
            + RelativeIds(page.err, page.formatter.Root()->id - 1);
        ExpectMatchesFixture(actual, WithExtension(input, ".expected"));
    }
}
