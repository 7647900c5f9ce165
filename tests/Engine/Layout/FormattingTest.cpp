/*
 * Checks how HTML turns into styled, placed, drawn and clickable elements on a fake frame, where a
 * character is 7 pixels wide and a text row 16 high. A typical test builds a Page from a string,
 * finds a run by its word or an element by its tag, and reads its style or position. Drawing tests
 * clear the frame's log, call Draw and compare the logged calls as strings, so their numbers
 * depend on those metrics and on the drawing order. Script and trace settings are held by scope
 * objects, which have to outlive the calls they are meant to affect.
 */
#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/A_DocElem.h"
#include "Engine/Layout/DocElemStack.h"
#include "Engine/Layout/LI_DocElem.h"
#include "Engine/Layout/Style.h"
#include "Engine/Loading/Url.h"
#include "Engine/Script/JsCtx.h"
#include "tests/Engine/Layout/LayoutTestSupport.h"

TEST(FormattingTest, FacesAndSizesThroughNesting)
{
    const struct {
        const char* html;
        const char* word;
        int face;
        int percent;   // of the base size
        bool underline;
    } kCases[] = {
        {"<b><i>x</i></b>", "x", 0x21, 100, false},
        {"<i>a<b>x</b></i>", "a", 0x1, 100, false},
        {"<strong>x</strong>", "x", 0x20, 100, false},
        {"<em>x</em>", "x", 0x1, 100, false},
        {"<u>x</u>", "x", 0x2, 100, true},
        // Headings keep their ratios to the base: 24, 18, 14, 12, 11 and 10 of 12.
        {"<h1>x</h1>", "x", 0x20, 200, false},
        {"<h2><i>a <b>x</b></i></h2>", "x", 0x21, 150, false},
        {"<h3>x</h3>", "x", 0x20, 117, false},
        {"<h4>x</h4>", "x", 0x20, 100, false},
        {"<h5>x</h5>", "x", 0x20, 92, false},
        {"<h6>x</h6>", "x", 0x20, 83, false},
        {"<b>a</b>x", "x", 0, 100, false},
        {"<b>x", "x", 0, 100, false},   // never closed: the tag has no content
        {"<code>x</code>", "x", 0, 100, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        Page page(c.html);
        StrDocElem* run = page.Run(c.word);
        ASSERT_NE(run, nullptr);
        ASSERT_NE(run->style, nullptr);
        EXPECT_EQ(run->style->face, c.face);
        // Scaling goes through sizePercent while size stays 0. The percentage is rounded: H3 is
        // 14/12 = 116.7, stored as 117, and H6 is 10/12 = 83.3, stored as 83.
        EXPECT_EQ(run->style->size, 0);
        EXPECT_EQ(run->style->sizePercent, c.percent);
        EXPECT_EQ(run->style->IsUnderline(), c.underline);
    }
    // The content of CODE gets a copy of its own, owned by the CODE element.
    Page code("<code>x</code>");
    EXPECT_NE(code.Run("x")->style, StyleMgr::DefaultStyleMgr);
    // tId names the owner of a style by its element id, so a style merely inherited from outside
    // CODE would fail here even if it looked the same.
    EXPECT_EQ(code.Run("x")->style->tId, code.Elem("CODE")->id);
}

// Relative sizes compound: BIG twice is 1.2 * 1.2 = 144 percent, and H1 inside SMALL is 2 * 83 =
// 166. FONT SIZE replaces instead: size 2 inside H1 gives 81, the same as SIZE=-1 outside it. A
// step past the end is held to 7, so +9 gives 300.
TEST(FormattingTest, FontsSizesAlignmentAndIndentation)
{
    const struct {
        const char* html;
        bool fixed;
        int size;
        int percent;
        // The innermost ALIGN wins, as in P inside CENTER, and its value is matched without regard
        // to case. JUSTIFY leaves the text at the left.
        TextAlign align;
        TextRise rise;
        // In pixels. BLOCKQUOTE and DD add 30, a list level 32, so three nested lists give 96. A
        // UL directly inside another UL still counts as a level.
        int indent;
    } kCases[] = {
        {"<pre>x</pre>", true, 0, 100, kTextLeft, kRiseNone, 0},
        {"<tt>x</tt><kbd>y</kbd>", true, 0, 100, kTextLeft, kRiseNone, 0},
        {"<samp>x</samp>", true, 0, 100, kTextLeft, kRiseNone, 0},
        {"<h2><code>x</code></h2>", true, 0, 150, kTextLeft, kRiseNone, 0},
        {"<small>x</small>", false, 0, 83, kTextLeft, kRiseNone, 0},
        {"<big><big>x</big></big>", false, 0, 144, kTextLeft, kRiseNone, 0},
        {"<sub>x</sub>", false, 0, 83, kTextLeft, kRiseSub, 0},
        {"<sup>x</sup>", false, 0, 83, kTextLeft, kRiseSuper, 0},
        // FONT SIZE: 1 to 7, or steps from the normal 3.
        {"<font size=1>x</font>", false, 0, 62, kTextLeft, kRiseNone, 0},
        {"<font size=5>x</font>", false, 0, 150, kTextLeft, kRiseNone, 0},
        {"<font size=+2>x</font>", false, 0, 150, kTextLeft, kRiseNone, 0},
        {"<font size=-1>x</font>", false, 0, 81, kTextLeft, kRiseNone, 0},
        {"<font size=+9>x</font>", false, 0, 300, kTextLeft, kRiseNone, 0},
        {"<h1><font size=2>x</font></h1>", false, 0, 81, kTextLeft, kRiseNone, 0},
        {"<font size=\"\">x</font>", false, 0, 100, kTextLeft, kRiseNone, 0},
        {"<center>x</center>", false, 0, 100, kTextCenter, kRiseNone, 0},
        {"<p align=center>x</p>", false, 0, 100, kTextCenter, kRiseNone, 0},
        {"<div align=RIGHT>x</div>", false, 0, 100, kTextRight, kRiseNone, 0},
        {"<center><p align=left>x</p></center>", false, 0, 100, kTextLeft, kRiseNone, 0},
        {"<h3 align=right>x</h3>", false, 0, 117, kTextRight, kRiseNone, 0},
        {"<small><h1>x</h1></small>", false, 0, 166, kTextLeft, kRiseNone, 0},
        {"<p align=justify>x</p>", false, 0, 100, kTextLeft, kRiseNone, 0},
        {"<blockquote>x</blockquote>", false, 0, 100, kTextLeft, kRiseNone, 30},
        {"<dl><dt>t<dd>x</dl>", false, 0, 100, kTextLeft, kRiseNone, 30},
        // Lists: one step (twice the line height) per level, whatever the
        // markers of the levels.
        {"<ul><li>x</ul>", false, 0, 100, kTextLeft, kRiseNone, 32},
        {"<ul><li>a<ul><li>x</ul></ul>", false, 0, 100, kTextLeft, kRiseNone, 64},
        {"<ol><li>a<ol><li>b<ul><li>x</ul></ol></ol>", false, 0, 100, kTextLeft, kRiseNone, 96},
        {"<ul><ul><li>x</ul></ul>", false, 0, 100, kTextLeft, kRiseNone, 64},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        Page page(c.html);
        StrDocElem* run = page.Run("x");
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->style->fixed, c.fixed);
        EXPECT_EQ(run->style->size, c.size);
        EXPECT_EQ(run->style->sizePercent, c.percent);
        EXPECT_EQ(run->style->align, c.align);
        EXPECT_EQ(run->style->rise, c.rise);
        EXPECT_EQ(run->style->Indent(), c.indent);
    }
}

TEST(FormattingTest, OrderedListsAreNumbered)
{
    const struct {
        const char* html;
        std::vector<std::string> labels;
    } kCases[] = {
        {"<ol><li>a<li>b<li>c</ol>", {"1.", "2.", "3."}},
        {"<ol start=9><li>a<li>b</ol>", {"9.", "10."}},
        {"<ol type=a start=26><li>a<li>b</ol>", {"z.", "aa."}},
        {"<ol type=A><li>a<li>b</ol>", {"A.", "B."}},
        {"<ol type=i start=3><li>a<li>b</ol>", {"iii.", "iv."}},
        {"<ol type=I start=1999><li>a</ol>", {"MCMXCIX."}},
        {"<ol type=i start=0><li>a</ol>", {"0."}},
        // VALUE sets an item's number, and the next ones follow it; TYPE
        // changes one item.
        {"<ol><li>a<li value=7>b<li type=I>c</ol>", {"1.", "7.", "VIII."}},
        // A nested list counts on its own; the outer one goes on after it.
        {"<ol><li>a<ol><li>b<li>c</ol><li>d</ol>", {"1.", "1.", "2.", "2."}},
        // Bullets carry no number.
        {"<ul><li>a<li>b</ul>", {"", ""}},
        {"<li>a", {""}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        Page page(c.html);
        std::vector<std::string> labels;
        // Elements come in document order, so the labels of a nested list stand between those of
        // the outer one: a 1., b 1., c 2., d 2.
        for (DocElem* e : page.Elements())
            if (auto* li = dynamic_cast<LI_DocElem*>(e))
                labels.push_back(li->Label());
        EXPECT_EQ(labels, c.labels);
    }
    // The numbers are right-aligned in a box as wide as the widest: the
    // items' text starts at one place.
    Page page("<ol><li>a<li>b<li>c<li>d<li>e<li>f<li>g<li>h<li>i<li>j</ol>");
    // The first item must already leave room for the tenth one's label; otherwise the text would
    // shift where the numbers gain a digit.
    EXPECT_EQ(page.Run("a")->x, page.Run("j")->x);
    EXPECT_EQ(page.Elem("LI")->w, 3 * 7 + 7);   // "10." and a blank
    page.frame.ClearLog();
    page.formatter.Draw(false);
    std::vector<std::string> numbers;
    // The items' own texts are single letters, so a final dot is enough to pick out the labels.
    for (const std::string& call : page.frame.Calls("DrawString"))
        if (call.back() == '.')
            numbers.push_back(call);
    ASSERT_EQ(numbers.size(), 10u);
    // The text starts at 4 + 28 = 32 and the labels end one blank before it, at 25. "1." is 14
    // wide and starts at 11; "10." is 21 wide and starts at 4. The tenth baseline is 13 + 9 * 16 =
    // 157.
    EXPECT_EQ(numbers[0], "DrawString 11 13 0 1.");
    EXPECT_EQ(numbers[9], "DrawString 4 157 0 10.");
}

// Bullets by level: a disc, a circle, then squares, each a 5-pixel bullet
// ending 8 pixels left of its level's text (32 pixels a level); TYPE on
// the list or the item names another. Numbered levels count as levels.
TEST(FormattingTest, BulletsFollowTheirLevelAndType)
{
    // The first level's text starts at 32, so its bullet starts at 32 - 8 - 5 = 19; deeper levels
    // add 32, giving 51, 83 and 115. The second number grows by 16 with each row: 3, 19, 35, 51.
    const struct {
        const char* html;
        // An unknown TYPE on an item keeps the list's own marker, here the square. An LI outside
        // any list gets a disc at x 0, having no indentation to hang it in.
        std::vector<std::string> markers;
    } kCases[] = {
        {"<ul><li>a<ul><li>b<ul><li>c<ul><li>d</ul></ul></ul></ul>",
            {"FillCircle 19 3 4", "StrokeCircle 51 19 4", "FillForeground 83 35 5 5", "FillForeground 115 51 5 5"}},
        {"<ul type=square><li>a<li type=CIRCLE>b<li type=disc>c<li type=nonsense>d</ul>",
            {"FillForeground 19 3 5 5", "StrokeCircle 19 19 4", "FillCircle 19 35 4", "FillForeground 19 51 5 5"}},
        {"<ol><li>a<ul><li>b</ul></ol>", {"StrokeCircle 51 19 4"}},
        {"<li>a", {"FillCircle 0 3 4"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        Page page(c.html);
        page.frame.ClearLog();
        page.formatter.Draw(false);
        std::vector<std::string> markers;
        // Squares are drawn as filled rectangles and the other markers as circles, so these two
        // patterns leave out the text calls.
        for (const std::string& call : page.frame.log)
            if (call.find("Circle") != std::string::npos || call.rfind("FillForeground", 0) == 0)
                markers.push_back(call);
        EXPECT_EQ(markers, c.markers);
    }
}

TEST(FormattingTest, LinkAndFontColours)
{
    const struct {
        const char* html;
        rgb_color color;
        // An empty HREF still makes the A element active but gives its text no link look, which is
        // why link and active are separate columns. A link's colour also wins over that of a FONT
        // around it.
        bool link;
        bool active;   // the A element
    } kCases[] = {
        {"<a href=u>x</a>", kLinkColor, true, true},
        {"<a href=\"\">x</a>", kBlack, false, true},
        {"<a name=n>x</a>", kBlack, false, false},
        {"<font color=red>x</font>", kRed, false, false},
        {"<font color=#00ff00 size=3>x</font>", {0, 255, 0, 0}, false, false},
        {"<font color=zzz>x</font>", kBlack, false, false},
        {"<font color=red><a href=u>x</a></font>", kLinkColor, true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        Page page(c.html);
        StrDocElem* run = page.Run("x");
        ASSERT_NE(run, nullptr);
        EXPECT_TRUE(run->style->color == c.color);
        EXPECT_EQ(run->style->IsLink(), c.link);
        // The underline of a link comes from its being a link, not from the 0x2 face bit that U
        // sets, so both are checked.
        EXPECT_EQ(run->style->IsUnderline(), c.link);
        EXPECT_EQ(run->style->face, 0);   // links add no face bit
        // The FONT cases have no A element, and this check is passed over for them.
        if (DocElem* a = page.Elem("A")) {
            EXPECT_EQ(a->IsActive(), c.active);
        }
    }
    Page unknown("<font color=zzz>x</font>");
    // A colour that cannot be read leaves the text black, as in the table above, but it is also
    // reported on the error output.
    EXPECT_NE(unknown.err.find("ERROR : TagAttr::ReadColor not a hexa color : zzz"), std::string::npos);
}

// ONCLICK takes the place of HREF only for a click and only with scripts on. Moving over the link
// names its target, and with scripts off a click falls back to the target too.
TEST(FormattingTest, LinkActions)
{
    const struct {
        bool scripts;
        Action action;
        const char* url;
    } kCases[] = {
        {true, ACTION_MOVE, "u.html"},
        {true, ACTION_CLICK, "go()"},
        {false, ACTION_CLICK, "u.html"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.scripts) + " " + std::to_string(int(c.action)));
        // Declared before the page, so the setting is in force while the page is built and until
        // after it is destroyed.
        ScriptsOn scripts(c.scripts);
        Page page("<a href=u.html alt=tip onclick=go()>x</a>");
        UrlQuery query;
        ASSERT_TRUE(page.Elem("A")->Action(c.action, &query));
        EXPECT_STREQ(query.Url(), c.url);
        // The name in the query is taken from ALT, whichever of the two URLs was chosen.
        EXPECT_STREQ(query.name, "tip");
    }
    Page plain("<b>x</b>");
    UrlQuery query;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(plain.Elem("B")->Action(ACTION_CLICK, &query));
    EXPECT_FALSE(plain.Elem("B")->Action(ACTION_MOVE, &query));
    // The comparison is exact: the two refused actions together write one warning, not one each.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING : doc element " + std::to_string(plain.Elem("B")->id)
        + " is marked as active but no action\n");
}

TEST(FormattingTest, HitTesting)
{
    ScriptsOn scripts(false);
    // "link" and the blank after it cover x 0..34, "text" x 35..69, "js"
    // from x 70, all rows 0..15.
    Page page("<a href=\"http://h/\" alt=tip>link</a> text <a href=\"javascript:go()\">js</a>");
    const struct {
        int x;
        int y;
        Action action;
        bool result;
        // A script link announces itself when pointed at even with scripts off; a click on it then
        // neither succeeds nor leaves a message.
        const char* message;   // null: none
    } kCases[] = {
        {5, 5, ACTION_MOVE, true, "link to http://h/"},
        {34, 15, ACTION_CLICK, true, "link to http://h/"},
        {40, 5, ACTION_MOVE, false, nullptr},
        {5, 16, ACTION_MOVE, false, nullptr},
        {75, 5, ACTION_MOVE, true, "link to javascript:go()"},
        {75, 5, ACTION_CLICK, false, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(int(c.action)));
        // Messages pile up in the frame, so one left from the case before would break the exact
        // comparison below.
        page.frame.messages.clear();
        UrlQuery query;
        EXPECT_EQ(page.formatter.Select(c.x, c.y, c.action, &query), c.result);
        if (c.message == nullptr) {
            EXPECT_TRUE(page.frame.messages.empty());
        } else {
            EXPECT_EQ(page.frame.messages, std::vector<std::string>{c.message});
        }
        // Only the first link, which ends at x 34, has an ALT to pass on as the name.
        if (c.result && c.x < 35) {
            EXPECT_STREQ(query.name, "tip");
        }
    }
    // A formatter that was given no document must answer a click with false instead of failing.
    DocFormater empty;
    UrlQuery query;
    EXPECT_FALSE(empty.Select(0, 0, ACTION_CLICK, &query));
}

TEST(FormattingTest, JavascriptLinkRunsTheScript)
{
    ScriptsOn scripts(true);
    Page page("<a href=\"javascript:go(1)\">js</a>");
    UrlQuery query;
    testing::internal::CaptureStdout();
    bool followed;
    {
        // The trace is what prints the scripts being run, so it has to be on during the click; the
        // output is read once the block has ended.
        TraceScope trace(kTraceScripts);
        followed = page.formatter.Select(3, 3, ACTION_CLICK, &query);
    }
    std::vector<std::string> runs = ScriptsRun(testing::internal::GetCapturedStdout());
    // The click is used up by running the script: Select returns false, leaving no page to go to,
    // and the text after "javascript:" is what runs.
    EXPECT_FALSE(followed);
    ASSERT_NE(page.formatter.Script(), nullptr);
    EXPECT_EQ(runs, std::vector<std::string>{"go(1)"});
}

TEST(FormattingTest, DrawingPasses)
{
    Page page("<ul><li>one</ul>");
    page.frame.ClearLog();
    page.formatter.Draw(false);
    // The marker comes before the text. "one" starts at the list's indentation of 32 and is 3 * 7
    // = 21 wide.
    EXPECT_EQ(page.frame.log, (std::vector<std::string>{"FillCircle 19 3 4", "DrawString 32 13 21 one"}));
    page.frame.ClearLog();
    page.formatter.Draw(true);   // refresh: markers only, no text
    EXPECT_EQ(page.frame.log, std::vector<std::string>{"FillCircle 19 3 4"});
}

TEST(FormattingTest, UnreadAttributesAreReported)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        // Leaving the block destroys the formatter first, then the frame, then the trace, so
        // warnings given during destruction are still traced and captured too.
        TraceScope trace(kTraceAttributes);
        FakeFrame frame;
        DocFormater f;
        ParseString(f, "<a href=u bogus=1 checked>x</a>");
        f.AttachToFrame(&frame);
    }
    testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("warning, attribute bogus=1 not read\n"), std::string::npos) << err;
    // A bare word has no name, only a value, hence (null)=checked. HREF is asked for by the link
    // and must not be reported.
    EXPECT_NE(err.find("warning, attribute (null)=checked not read\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("attribute HREF"), std::string::npos) << err;
}

// More layout requests than the event ring holds before the next drawing.
TEST(FormattingTest, LayoutRequestsBeyondTheQueue)
{
    Page page("one two three");
    page.frame.ClearLog();
    for (int i = 0; i < 3 * 50 + 7; i++)
        page.formatter.Queue(kEventFormat);
    page.formatter.Queue(kEventExpose);
    page.formatter.Drain();
    // 3 * 50 + 7 = 157 requests give 157 SetFrame calls, so none was lost or merged although they
    // exceed the ring. The single expose then draws the three words once.
    EXPECT_EQ(page.frame.Calls("SetFrame").size(), 157u);
    EXPECT_EQ(page.frame.Calls("DrawString").size(), 3u);
    EXPECT_EQ(page.formatter.events.Count(), 0);
}

TEST(FormattingTest, DrawAreaSkipsElementsOutsideIt)
{
    std::string html;
    for (int i = 0; i < 100; i++)
        html += "w" + std::to_string(i) + " x<br>";
    Page page(html);
    page.frame.ClearLog();
    page.formatter.Draw(false);
    std::vector<std::string> all = page.frame.log;
    // Every row logs two calls, "wN" and "x", so row i, covering y 16 * i to 16 * i + 15, owns
    // entries 2 * i and 2 * i + 1.
    ASSERT_EQ(all.size(), 200u);
    // A row touched by a single pixel is drawn whole. The area from 170, 20 high, reaches into
    // rows 10 and 11, so 4 calls from index 20. The one from 1590 touches only the last row, at
    // 1584, and the one from 1600 starts just below it.
    const struct {
        int y;
        int h;
        size_t first;   // index in the full log
        size_t count;
    } kAreas[] = {{160, 160, 20, 20}, {0, 1, 0, 2}, {170, 20, 20, 4}, {1590, 100, 198, 2}, {1600, 50, 0, 0}};
    for (const auto& a : kAreas) {
        SCOPED_TRACE(std::to_string(a.y) + "+" + std::to_string(a.h));
        page.frame.ClearLog();
        page.formatter.SetDrawArea(0, a.y, 600, a.h);
        page.formatter.Draw(false);
        std::vector<std::string> want(all.begin() + long(a.first), all.begin() + long(a.first + a.count));
        EXPECT_EQ(page.frame.log, want);
    }
    // The area stays set between drawings; clearing it has to bring back the full log.
    page.formatter.ClearDrawArea();
    page.frame.ClearLog();
    page.formatter.Draw(false);
    EXPECT_EQ(page.frame.log, all);
}

// Deep nesting is parsed, formatted, drawn, hit-tested and destroyed
// without recursion.
TEST(FormattingTest, TenThousandLevels)
{
    const char* kOpeners[] = {"<font color=red>", "<a href=u>", "<x>", "<b>"};
    for (const char* opener : kOpeners) {
        SCOPED_TRACE(opener);
        std::string html;
        for (int i = 0; i < 10000; i++)
            html += std::string(opener) + "w ";
        // Skips the opener's "<" and cuts at the first blank or ">", so "<font color=red>" yields
        // "</font>" without its attribute.
        std::string closer = std::string("</") + (opener + 1);
        closer = closer.substr(0, closer.find_first_of(" >")) + ">";
        for (int i = 0; i < 10000; i++)
            html += closer;
        html += "end";
        auto page = std::make_unique<Page>(html);
        ASSERT_NE(page->Run("end"), nullptr);
        page->frame.ClearLog();
        page->formatter.Draw(false);
        // One call for each of the 10000 "w" runs and one for "end": no level was dropped on the
        // way.
        EXPECT_EQ(page->frame.Calls("DrawString").size(), 10001u);
        UrlQuery query;
        // The result does not matter here; the call has to come back from the deepest nesting.
        page->formatter.Select(1, 1, ACTION_MOVE, &query);
        // Destroys the page here, so a failure in its destructor falls under the trace of this
        // opener.
        page.reset();
    }
}

TEST(FormattingTest, LayoutTraceLine)
{
    BuiltInStyles builtIn;
    FakeFrame frame;
    DocFormater f;
    testing::internal::CaptureStdout();
    ParseString(f, "word");
    f.AttachToFrame(&frame);
    std::string out;
    {
        TraceScope trace(kTraceLayout);
        // Ends the first capture and throws away what parsing and attaching wrote. Only one
        // capture of stdout can run at a time, so this has to come before the new one, which then
        // holds the output of format() alone.
        testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        f.format();
        out = testing::internal::GetCapturedStdout();
    }
    char want[256];
    // The page is a single word, so the root is its text run and its id appears twice. The word is
    // 4 * 7 = 28 wide and one row of 16 high. The whole output is compared, so a second line would
    // fail as well.
    std::snprintf(want, sizeof want, "%10s:%5d %s\t^%4d >%4d v%4d x=%5d y=%5d w=%3d h=%3d S%s %d|%d.%d>%d_%d\t%s>\n",
        "place", f.Root()->id, "STR", 0, 0, 0, 0, 0, 28, 16, "tId=0\t", f.Root()->id, 0, 28, 600, 16, "word");
    EXPECT_EQ(out, want);
}
