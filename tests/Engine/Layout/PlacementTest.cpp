#include "Engine/Html/DocDump.h"
#include "Engine/Layout/Constraint.h"
#include "tests/Engine/Layout/LayoutTestSupport.h"

#include <regex>

TEST(PlacementTest, WordsOnLines)
{
    const struct {
        const char* html;
        int width;
        const char* word;
        int n;
        int x;
        int y;
    } kCases[] = {
        // 2 pixels between runs beyond their string widths.
        {"a bb", 600, "bb", 0, 9, 0},
        // aaaa and bbbb are 30 pixels each: 60 pixels fill a band whose right is 59.
        {"aaaa bbbb", 59, "bbbb", 0, 30, 0},
        {"aaaa bbbb", 58, "bbbb", 0, 0, 16},
        // A word wider than the band stays on its empty line; the next wraps.
        {"abcdefgh x", 20, "abcdefgh", 0, 0, 0},
        {"abcdefgh x", 20, "x", 0, 0, 16},
        {"x abcdefgh", 20, "abcdefgh", 0, 0, 16},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.html) + " width " + std::to_string(c.width) + " " + c.word);
        Page page(c.html, c.width);
        StrDocElem* run = page.Run(c.word, c.n);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->x, c.x);
        EXPECT_EQ(run->y, c.y);
        EXPECT_EQ(run->w, 7 * int(std::strlen(c.word)) + 2);
        EXPECT_EQ(run->h, 16);
    }
}

TEST(PlacementTest, OverflowWidensTheDocumentBand)
{
    Page page("x abcdefgh", 20);
    EXPECT_NE(page.out.find("significant right 57 was 20\n"), std::string::npos) << page.out;
    EXPECT_EQ(page.frame.frameWidth, 57);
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

TEST(PlacementTest, ListItemsAreIndentedAfterTheirMarker)
{
    Page page("<ul><li>one two<li>three</ul>after");
    EXPECT_EQ(page.Elem("LI")->x, 10);
    EXPECT_EQ(page.Run("one")->x, 20);
    EXPECT_EQ(page.Run("two")->x, 43);
    EXPECT_EQ(page.Elem("LI", 1)->y, 16);
    EXPECT_EQ(page.Run("three")->x, 20);
    // The closing UL breaks the line with the list's indentation: the first
    // line after the list keeps it.
    EXPECT_EQ(page.Run("after")->x, 10);
    EXPECT_EQ(page.Run("after")->y, 32);
}

TEST(PlacementTest, RuleInAListWidensItsBand)
{
    Page page("<ul><li>x<hr></ul>");
    DocElem* hr = page.Elem("HR");
    ASSERT_NE(hr, nullptr);
    EXPECT_EQ(hr->x, 10);
    EXPECT_EQ(hr->w, 600);
    int ul = page.Elem("UL")->id;
    std::string warning = "Warning: Tag HR(" + std::to_string(hr->id) + "): constraint from UL(" + std::to_string(ul)
        + ") too small : got 600, needs 609\n";
    EXPECT_NE(page.err.find(warning), std::string::npos) << page.err;
    EXPECT_NE(page.out.find("update id=" + std::to_string(ul) + " significant right 609 was 600\n"), std::string::npos);
    EXPECT_EQ(page.frame.frameWidth, 609);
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
    EXPECT_EQ(empty.formatter.root, nullptr);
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
        std::string actual = DumpElements(page.formatter.root, DumpBoxes::kYes) + "--- frame "
            + std::to_string(page.frame.frameWidth) + "x" + std::to_string(page.frame.frameHeight) + "\n--- stderr\n"
            + RelativeIds(page.err, page.formatter.root->id - 1);
        ExpectMatchesFixture(actual, WithExtension(input, ".expected"));
    }
}
