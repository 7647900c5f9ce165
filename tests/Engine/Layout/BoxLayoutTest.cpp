// Pages laid out by their style sheets on the fake surface (7 pixels a
// letter, 16 a line): where boxes put their text (margins that collapse,
// padding, borders, widths, auto margins, floats the lines go around, the
// two columns of a negative margin, flex rows), what inline boxes and
// boxes draw, and what a box hiding its overflow leaves undrawn.

#include "Engine/Layout/TagDocElem.h"
#include "tests/Engine/Layout/LayoutTestSupport.h"

namespace {

std::string Styled(const char* sheet, const char* body)
{
    return std::string("<html><head><style>body { margin: 0 } ") + sheet + "</style></head><body>" + body
        + "</body></html>";
}

const char kColumns[] =
    ".w { float: left; width: 100% } .m { margin-left: 200px } .s { float: left; width: 200px; margin-left: -100% }";

}   // namespace

TEST(BoxLayoutTest, BoxesPlaceTheirText)
{
    const struct {
        const char* sheet;
        const char* body;
        const char* word;
        int x;
        int y;
    } kCases[] = {
        // Vertical margins between siblings collapse to the larger one.
        {"p { margin: 10px 0 } .b { margin-top: 30px }", "<p>a</p><p class=b>x</p>", "x", 0, 56},
        {"p { margin: 10px 0 }", "<p>a</p><p>x</p>", "x", 0, 36},
        // A first child's top margin leaves its parent with no border.
        {"div { margin-top: 5px } p { margin: 20px 0 0 }", "<div><p>x</p></div>", "x", 0, 20},
        {"div { margin-top: 5px; border-top: 1px solid } p { margin: 20px 0 0 }", "<div><p>x</p></div>", "x", 0, 26},
        // Padding and borders move the content in.
        {"div { padding: 4px 6px; border: 2px solid }", "<div>x</div>", "x", 8, 6},
        // A width with auto margins is centred; the right margin pushes it.
        {"div { width: 100px; margin: 0 auto }", "<div>x</div>", "x", 250, 0},
        {"div { width: 100px; margin-left: auto }", "<div>x</div>", "x", 500, 0},
        {"div { width: 50%; margin-left: 25% }", "<div>x</div>", "x", 150, 0},
        // A float and the text beside it, a clear below it.
        {"img { float: left; width: 40px; height: 40px }", "<img>x", "x", 40, 0},
        {".f { float: right; width: 100px }", "<div class=f>f</div>x", "x", 0, 0},
        {".f { float: left; width: 100px; height: 50px } p { clear: left; margin: 0 }",
            "<div class=f>f</div><p>x</p>", "x", 0, 50},
        // Two columns: the main one floated 100 % wide with room kept on
        // its left, the side one pulled back by a negative margin.
        {kColumns, "<div class=w><div class=m>main</div></div><div class=s>x</div>", "x", 0, 0},
        {kColumns, "<div class=w><div class=m>main</div></div><div class=s>x</div>", "main", 200, 0},
        // Flex items side by side.
        {".r { display: flex } .r div { width: 100px }", "<div class=r><div>a</div><div>x</div></div>", "x", 100, 0},
        // Line height: the line is that tall, the text in its middle.
        {"p { margin: 0; line-height: 40px }", "<p>a</p><p>x</p>", "x", 0, 40},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.sheet) + " | " + c.body + " | " + c.word);
        Page page(Styled(c.sheet, c.body), 600, Page::kStyleSheets);
        StrDocElem* run = page.Run(c.word);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->x, c.x);
        EXPECT_EQ(run->y, c.y);
    }
}

TEST(BoxLayoutTest, BoxesDrawTheirBackgroundsAndBorders)
{
    using Calls = std::vector<std::string>;
    const struct {
        const char* sheet;
        const char* body;
        const char* prefix;
        Calls calls;
    } kCases[] = {
        // An inline box: its padding and left border move its text, and
        // it is drawn line by line, the left edge on its first line only,
        // the right padding after its last word.
        {"span { background: red; padding: 2px; border-left: 3px solid blue }", "<p>aa <span>bb cc dd</span> ee</p>",
            "", {"DrawString 0 25 14 aa", "FillRect 21 10 19 20", "FillRect 21 10 3 20", "FillRect 0 26 37 20",
                    "DrawString 26 25 14 bb", "DrawString 0 41 14 cc", "DrawString 21 41 14 dd",
                    "DrawString 44 41 14 ee"}},
        // A box 50 wide with padding and a dashed border: 60 by 26.
        {"div { background: red; border: 2px dashed blue; padding: 3px; width: 50px }", "<div>x</div>", "",
            {"FillRect 0 0 60 26", "FillRect 0 0 6 2", "FillRect 12 0 6 2", "FillRect 24 0 6 2", "FillRect 36 0 6 2",
                "FillRect 48 0 6 2", "FillRect 58 2 2 6", "FillRect 58 14 2 6", "FillRect 0 24 6 2",
                "FillRect 12 24 6 2", "FillRect 24 24 6 2", "FillRect 36 24 6 2", "FillRect 48 24 6 2",
                "FillRect 0 2 2 6", "FillRect 0 14 2 6", "DrawString 5 18 7 x"}},
        // A box displayed as a table is as wide as its content.
        {"div { background: red }", "<div>ab</div>", "FillRect", {"FillRect 0 0 60 16"}},
        {"div { background: red; display: table }", "<div>ab</div>", "FillRect", {"FillRect 0 0 14 16"}},
        // Its lines' widths: the runs that touch across tags count once.
        {"div { background: red; display: table; padding: 5px }", "<div><pre>a <b>a</b> a\nbbbbbb</pre></div>",
            "FillRect", {"FillRect 0 0 52 66"}},
        // What lies wholly below a box that hides its overflow is not drawn;
        // the text after the box is.
        {".o { overflow: hidden; height: 16px } p { margin: 0 }", "<div class=o><p>a</p><p>b</p></div><p>c</p>",
            "DrawString", {"DrawString 0 13 7 a", "DrawString 0 29 7 c"}},
        // Content that would scroll stays drawn.
        {".o { overflow: auto; height: 16px } p { margin: 0 }", "<div class=o><p>a</p><p>b</p></div>", "DrawString",
            {"DrawString 0 13 7 a", "DrawString 0 29 7 b"}},
        // A picture's CSS width held by its max-width, its height following.
        {"img { width: 30px; max-width: 20px }", "<img src=\"x.png\">", "DrawBadImg", {"DrawBadImg 0 0 20 20"}},
        // A linked picture has no border of its own.
        {"img { width: 20px; height: 20px }", "<a href=\"n.html\"><img src=\"x.png\"></a>", "Draw",
            {"DrawBadImg 0 0 20 20"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.sheet) + " | " + c.body);
        Page page(Styled(c.sheet, c.body), 60, Page::kStyleSheets);
        page.frame.ClearLog();
        page.formatter.Draw(false);
        EXPECT_EQ(page.frame.Calls(c.prefix), c.calls);
    }
}

TEST(BoxLayoutTest, TableCellsTakeTheirStyles)
{
    // Two cells, "a" then "x": where x stands.
    const char* kRow = "<table><tr><td>a</td><td>x</td></tr></table>";
    const char* kTallRow = "<table><tr><td>a<br>b</td><td>x</td></tr></table>";
    const struct {
        const char* sheet;
        const char* body;
        int x;
        int y;
    } kCases[] = {
        // The built-in 2 pixels between cells and 1 inside them.
        {"", kRow, 14, 3},
        // Padding and borders inset a cell's content; the spacing goes.
        {"td { padding: 5px; border: 2px solid } table { border-spacing: 0 }", kRow, 28, 7},
        {"table { border-collapse: collapse }", "<table cellspacing=9><tr><td>a</td><td>x</td></tr></table>", 10, 1},
        // CELLSPACING and CELLPADDING are there when the styles say nothing.
        {"", "<table cellspacing=9><tr><td>a</td><td>x</td></tr></table>", 28, 10},
        {"", "<table cellpadding=6><tr><td>a</td><td>x</td></tr></table>", 29, 8},
        // Beside a taller cell: middle by default, VALIGN or the styles.
        {"", kTallRow, 14, 11},
        {"td { vertical-align: top }", kTallRow, 14, 3},
        {"td { vertical-align: bottom }", kTallRow, 14, 19},
        {"", "<table><tr><td>a<br>b</td><td valign=top>x</td></tr></table>", 14, 3},
        // A CSS width, its padding outside it.
        {"td { width: 50px }", kRow, 57, 3},
        // A cell that may not wrap is as wide as its line, up to a break.
        {".n { white-space: nowrap }", "<table width=10><tr><td class=n>a b c</td><td>x</td></tr></table>", 42, 3},
        {".n { white-space: nowrap }", "<table width=10><tr><td class=n>a<br>b c</td><td>x</td></tr></table>", 28, 11},
        {"", "<table width=10><tr><td>a b c</td><td>x</td></tr></table>", 21, 19},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.sheet) + " | " + c.body);
        Page page(Styled(c.sheet, c.body), 600, Page::kStyleSheets);
        StrDocElem* run = page.Run("x");
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->x, c.x);
        EXPECT_EQ(run->y, c.y);
    }
    // A cell draws the borders its styles give, a caption goes where
    // caption-side says.
    Page page(Styled("td { border: 1px solid } caption { caption-side: bottom }",
                  "<table><caption>c</caption><tr><td>x</td></tr></table>"),
        600, Page::kStyleSheets);
    page.frame.ClearLog();
    page.formatter.Draw(false);
    EXPECT_EQ(page.frame.Calls("FillRect 2 2"),
        (std::vector<std::string>{"FillRect 2 2 11 20", "FillRect 2 2 11 1", "FillRect 2 21 11 1"}));
    EXPECT_GT(page.Run("c")->y, page.Run("x")->y);
}
