// The page's text as laid out: what stands between its runs, and the
// positions a point, a word and a line give (fixed metrics: 7 pixels a
// byte, 16 a line).

#include "Engine/Reader/PageText.h"

#include "tests/Engine/Layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds the text from the laid-out tree under the formatter's root, then exports its full range,
// 0 to the size of Text(). Export works on byte offsets, so the end is the string's size, not a
// count of characters.
std::string TextOf(const Page& page)
{
    PageText text;
    text.Build(page.formatter.Root());
    return text.Export(0, uint32_t(text.Text().size()));
}

TEST(PageTextTest, SeparatorsFollowTheLayout)
{
    const struct {
        const char* name;
        const char* html;
        int width;
        const char* want;
    } kPages[] = {
        {"paragraphs", "<p>one two</p><p>three</p>", 600, "one two\n\nthree"},
        {"line breaks", "a<br>b<br><br>c", 600, "a\nb\n\nc"},
        {"touching runs", "in<b>side</b> out", 600, "inside out"},
        {"wrapped lines", "aaaa bbbb cccc", 70, "aaaa bbbb\ncccc"},
        {"heading", "text<h1>Title</h1>more<p>last", 600, "text\n\nTitle\nmore\n\nlast"},
        {"divisions", "<div>a</div><div>b</div>", 600, "a\nb"},
        {"table", "<table><tr><td>a b<td>c</tr><tr><td>d<td>e</table>", 600, "a b\tc\nd\te"},
        {"table in text", "x<table><tr><td>a<td>b</table>y", 600, "x\n\na\tb\n\ny"},
        {"lines in a cell", "<table><tr><td>a<br>b<td>c</table>", 600, "a\nb\tc"},
        {"lists", "<ul><li>one<li>two</ul><ol><li>first<li>second</ol>", 600,
            "\xE2\x80\xA2 one\n\xE2\x80\xA2 two\n1. first\n2. second"},
        {"item starting with a paragraph", "<ol><li><p>para</ol>", 600, "1. para"},
        {"controls draw their own text", "a<select><option>one</select> b<textarea>t</textarea>", 600, "a b"},
        {"preformatted", "<pre>  a  b\n\nc\td</pre>", 600, "  a  b\n\nc       d"},
        {"non-breaking space", "a&nbsp;b", 600, "a b"},
        {"hidden title", "<title>T</title>body", 600, "body"},
    };
    // Each row gets a Page of its own, since the separators depend on its width. In "wrapped
    // lines", "aaaa bbbb" is 9 bytes or 63 pixels and fits in 70, while adding " cccc" would need
    // 98, so the blank there turns into a line feed. In "preformatted", the tab after "c" runs to
    // column 8 and gives seven blanks.
    for (const auto& c : kPages) {
        SCOPED_TRACE(c.name);
        Page page(c.html, c.width);
        EXPECT_EQ(TextOf(page), c.want);
    }
}

TEST(PageTextTest, PointsGiveTheNearestBoundary)
{
    // "alpha beta" on the first line, "gamma" on the second.
    Page page("alpha beta<br>gamma");
    PageText text;
    text.Build(page.formatter.Root());
    ASSERT_EQ(text.Text(), "alpha beta\ngamma");
    StrDocElem* beta = page.Run("beta");
    StrDocElem* gamma = page.Run("gamma");
    // The table below reads coordinates through both pointers, so the test has to stop here if
    // either run is missing.
    ASSERT_NE(beta, nullptr);
    ASSERT_NE(gamma, nullptr);
    const struct {
        const char* name;
        int x, y;
        uint32_t want;   // text offset
    } kPoints[] = {
        {"left of the text", -20, 2, 0},
        {"inside a letter, nearer its left", beta->x + 9, beta->y + 3, 7},    // "b|e"
        {"inside a letter, nearer its right", beta->x + 12, beta->y + 3, 8},  // "be|t"
        {"right of the line", 500, beta->y + 3, 10},
        {"the next line", gamma->x + 15, gamma->y + 3, 13},   // "ga|mma"
        {"below the text", 3, 500, 11},
        {"above the text", 500, -40, 10},
    };
    // Offsets count the line feed: "beta" starts at 6, its line ends at 10 and "gamma" starts at
    // 11. At 9 pixels into "beta" the point is in "e", which spans 7 to 14, and nearer 7, so it
    // gives 6 + 1 = 7; at 12 pixels it is nearer 14 and gives 8. A point above or below the text
    // takes the first or last line, then its x decides.
    for (const auto& p : kPoints) {
        SCOPED_TRACE(p.name);
        PageText::Position at;
        // Points outside the text must give a position too, so a false result fails the row before
        // the unset position is used.
        ASSERT_TRUE(text.PositionAt(&page.frame, p.x, p.y, &at));
        EXPECT_EQ(text.Offset(at), p.want);
    }
    // A position and its offset go both ways; its x is where its boundary
    // is drawn.
    PageText::Position at = text.PositionOf(8);
    EXPECT_EQ(text.Offset(at), 8u);
    // Offset 8 is two letters into "beta", hence two advances from the run's left edge.
    EXPECT_EQ(text.XOf(&page.frame, at), beta->x + 2 * FakeFrame::kAdvance);
}

TEST(PageTextTest, WordsAndLinesAroundAnOffset)
{
    // The B element splits "inside" into two touching runs and leaves the comma in a third, so a
    // word has to be found in the joined text and not in one run.
    Page page("one in<b>side</b>, two<br>next line");
    PageText text;
    text.Build(page.formatter.Root());
    ASSERT_EQ(text.Text(), "one inside, two\nnext line");
    const struct {
        uint32_t at;
        const char* word;
    } kWords[] = {{0, "one"}, {5, "inside"}, {10, ","}, {3, " "}, {16, "next"}};
    // Offset 5 falls in "inside", which spans 4 to 10 across two runs. The comma at 10 and the
    // blank at 3 each come back as a piece of their own, and 16 is the first letter after the line
    // feed at 15.
    for (const auto& w : kWords) {
        SCOPED_TRACE(w.at);
        uint32_t from = 0;
        uint32_t to = 0;
        text.WordAround(w.at, &from, &to);
        EXPECT_EQ(text.Text().substr(from, to - from), w.word);
    }
    uint32_t from = 0;
    uint32_t to = 0;
    // Offset 20 is the blank inside "next line": a line goes on across blanks where a word stops.
    // Neither line returned includes the line feed between them.
    text.LineAround(20, &from, &to);
    EXPECT_EQ(text.Text().substr(from, to - from), "next line");
    text.LineAround(2, &from, &to);
    EXPECT_EQ(text.Text().substr(from, to - from), "one inside, two");
}

}   // namespace
