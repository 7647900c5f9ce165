// Pages with their style sheets: the cascade reaches the text through the
// elements' style records, over a tree whose siblings lie across text runs.

#include "Engine/Layout/LI_DocElem.h"
#include "Engine/Layout/PageStyles.h"
#include "Engine/Layout/Style.h"
#include "Engine/Layout/TagDocElem.h"
#include "Engine/Layout/VisitedLinks.h"
#include "Engine/Style/ComputedStyle.h"
#include "tests/Engine/Layout/LayoutTestSupport.h"
#include "tests/Engine/Layout/PictureTestSupport.h"

namespace {

// Parses small pages with their style sheets switched on and checks what the cascade leaves in the
// style records of the text runs, or in the drawing calls and positions that follow from them.
// Page serves for self-contained HTML; PicturePage is used where the page needs a URL, for links,
// linked sheets and the title. Styles are settled while a page is built, so sheets have to be
// served and a visited lookup installed before that. The final test switches the sheets off and
// expects the built-in styles.
constexpr rgb_color kRedText = {255, 0, 0, 0};
// The CSS keyword green is 0, 128, 0; the full 0, 255, 0 is called lime.
constexpr rgb_color kGreenText = {0, 128, 0, 0};
// The colour of text that no rule has reached, so a case that expects black checks that a selector
// or a sheet does not apply.
constexpr rgb_color kBlackText = {0, 0, 0, 0};

// The first text run of the page whose text is text, or null.
StrDocElem* RunOf(const DocFormater& formatter, const char* text)
{
    // The chain runs from the last element back to the first, so the walk doesn't stop at a match:
    // each earlier one replaces it, and what remains is the first in page order.
    StrDocElem* found = nullptr;
    for (DocElem* e = formatter.LastAdded(); e != nullptr; e = e->sourcePrev)
        if (e->IsTextRun() && std::strcmp(static_cast<StrDocElem*>(e)->text, text) == 0)
            found = static_cast<StrDocElem*>(e);
    return found;
}

}   // namespace

// Each case is a page of its own, and one word's colour tells whether the rule applied. With "#i {
// color: red } .c { color: green }" both match, and the id outweighs the class although the class
// rule comes later. In the FONT case the COLOR attribute is only a hint and yields to any matching
// rule of the sheet.
TEST(PageStyleTest, CascadeReachesTheText)
{
    const struct {
        const char* html;
        // Compared with the whole text of a run. Text is split into runs at blanks, so this has to
        // be a single word; if several runs match, the first counts.
        const char* word;
        rgb_color color;
    } kCases[] = {
        // Selectors over siblings with words between them.
        {"<style>p + p { color: red }</style><p>a</p> words <p>x</p>", "x", kRedText},
        {"<style>p ~ div { color: red }</style><p>a</p> w <span>b</span> w <div>x</div>", "x", kRedText},
        {"<style>li:first-child { color: red }</style><ul> <li>x</li><li>y</li></ul>", "x", kRedText},
        {"<style>li:first-child { color: red }</style><ul> <li>y</li><li>x</li></ul>", "x", kBlackText},
        {"<style>li:last-child { color: red }</style><ul><li>y</li> <li>x</li> </ul>", "x", kRedText},
        {"<style>div > b { color: red }</style><div><i><b>x</b></i></div>", "x", kBlackText},
        {"<style>div b { color: red }</style><div><i><b>x</b></i></div>", "x", kRedText},
        {"<style>p:empty { color: red }</style><p></p><p>x</p>", "x", kBlackText},
        // An attribute written without a value is there, empty.
        {"<style>p[title] { color: red }</style><p title>x</p>", "x", kRedText},
        {"<style>p[title=\"\"] { color: red }</style><p title>x</p>", "x", kRedText},
        {"<style>p[lang] { color: red }</style><p title>x</p>", "x", kBlackText},
        // A paragraph left open holds the text up to the next block or
        // paragraph; a list item up to the next item.
        {"<style>p.c { color: red }</style><p class=c>a <b>b</b> x<p>y", "x", kRedText},
        {"<style>p.c { color: red }</style><p class=c>a<div>x</div>", "x", kBlackText},
        {"<style>p.c { color: red }</style><p class=c>a<p>x", "x", kBlackText},
        {"<style>li.c { color: red }</style><ul><li class=c>a <i>x</i><li>y</ul>", "x", kRedText},
        {"<style>li.c { color: red }</style><ul><li class=c>a<li>x</ul>", "x", kBlackText},
        // Specificity, order, importance, the STYLE attribute, hints.
        {"<style>#i { color: red } .c { color: green }</style><p id=i class=c>x</p>", "x", kRedText},
        {"<style>.c { color: red } p { color: green }</style><p class=c>x</p>", "x", kRedText},
        {"<style>p { color: green } p { color: red }</style><p>x</p>", "x", kRedText},
        {"<style>p { color: red !important }</style><p style=\"color: green\">x</p>", "x", kRedText},
        {"<style>p { color: red }</style><p style=\"color: green\">x</p>", "x", kGreenText},
        {"<style>font { color: red }</style><font color=green>x</font>", "x", kRedText},
        {"<font color=red>x</font>", "x", kRedText},
        // Inheritance, inherit and custom properties.
        {"<style>body { color: red }</style><body><div><span>x</span></div></body>", "x", kRedText},
        {"<style>div { color: red } span { color: green } b { color: inherit }</style>"
         "<div><span><b>x</b></span></div>", "x", kGreenText},
        {"<style>:root { --c: red } p { color: var(--c) }</style><html><p>x</p></html>", "x", kRedText},
        // Sources that do not apply.
        {"<style type=\"text/other\">p { color: red }</style><p>x</p>", "x", kBlackText},
        {"<style media=\"print\">p { color: red }</style><p>x</p>", "x", kBlackText},
        {"<style media=\"screen\">p { color: red }</style><p>x</p>", "x", kRedText},
        {"<style>@media (max-width: 100px) { p { color: red } }</style><p>x</p>", "x", kBlackText},
        // A sheet's text is read as written: tags and references in it are
        // its own.
        {"<style>/* <b> &amp; */ p[title=\"a<b\"] { color: red }</style><p title=\"a<b\">x</p>", "x", kRedText},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        // The width is also what media queries are measured against: at 600 pixels "max-width:
        // 100px" doesn't hold. Sheets are off by default, so they have to be asked for.
        Page page(c.html, 600, Page::kStyleSheets);
        StrDocElem* run = page.Run(c.word);
        ASSERT_NE(run, nullptr);
        // The record is checked before its colour is read; a null one ends the test here instead
        // of crashing it.
        ASSERT_NE(run->style, nullptr);
        EXPECT_EQ(run->style->color, c.color);
    }
}

// The declarations are set on a DIV and read from the text run inside it, so each case also covers
// the way from the element down to its text. The first case, without any declaration, fixes the
// defaults the others depart from.
TEST(PageStyleTest, TextPropertiesBecomeTheRunsLook)
{
    const struct {
        const char* css;
        // Compared as a whole: italic text that came out bold as well would fail.
        int face;
        int size;
        bool fixed;
        TextAlign align;
        TextRise rise;
    } kCases[] = {
        {"", 0, 12, false, kTextLeft, kRiseNone},
        {"font-weight: bold", kFaceBold, 12, false, kTextLeft, kRiseNone},
        {"font: italic 20px serif", kFaceItalic, 20, false, kTextLeft, kRiseNone},
        {"font-size: 2em; text-decoration: underline", kFaceUnderscore, 24, false, kTextLeft, kRiseNone},
        {"text-decoration: line-through", kFaceStrikeOut, 12, false, kTextLeft, kRiseNone},
        {"font-family: monospace; font-size: 150%", 0, 18, true, kTextLeft, kRiseNone},
        {"text-align: center", 0, 12, false, kTextCenter, kRiseNone},
        {"text-align: right", 0, 12, false, kTextRight, kRiseNone},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.css);
        Page page(std::string("<div style=\"") + c.css + "\">x</div>", 600, Page::kStyleSheets);
        StrDocElem* run = page.Run("x");
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->style->face, c.face);
        // A record gives its size in two parts: a size, where 0 stands for the default of 12, and
        // a percentage of it. Only the product counts here, so 150% may be stored as 18 at 100 or
        // as 0 at 150, and both give 18.
        int drawn = (run->style->size > 0 ? run->style->size : 12) * run->style->sizePercent / 100;
        EXPECT_EQ(drawn, c.size);
        EXPECT_EQ(run->style->fixed, c.fixed);
        EXPECT_EQ(run->style->align, c.align);
        EXPECT_EQ(run->style->rise, c.rise);
    }
    // The agent's sheet gives the built-in looks of the elements.
    Page page("<h1>a</h1><b>b</b><sup>c</sup><code>d</code><a href=x>e</a>", 600, Page::kStyleSheets);
    // Twice the default of 12.
    EXPECT_EQ(page.Run("a")->style->size, 24);
    EXPECT_EQ(page.Run("b")->style->face, kFaceBold);
    EXPECT_EQ(page.Run("c")->style->rise, kRiseSuper);
    EXPECT_TRUE(page.Run("d")->style->fixed);
    // No lookup for visited pages is installed at this point, so the link has the colour of an
    // unvisited one.
    EXPECT_EQ(page.Run("e")->style->color, (rgb_color{0, 0, 255, 0}));
}

TEST(PageStyleTest, HiddenContentIsNeitherPlacedNorDrawn)
{
    // The B inside the hidden DIV has no rule of its own: display: none has to take the whole
    // subtree with it. The word after the DIV shows that the page goes on behind it.
    Page page("<style>.menu { display: none }</style><p>shown <div class=menu>hidden <b>too</b></div> end",
        600, Page::kStyleSheets);
    page.formatter.Draw(false);
    // All calls are joined into one string, so a word is found whichever call drew it.
    std::string drawn;
    for (const std::string& call : page.frame.Calls("DrawString"))
        drawn += call + "\n";
    EXPECT_NE(drawn.find("shown"), std::string::npos);
    EXPECT_NE(drawn.find("end"), std::string::npos);
    EXPECT_EQ(drawn.find("hidden"), std::string::npos);
    EXPECT_EQ(drawn.find("too"), std::string::npos);
    // A button draws its content itself: hidden, it draws nothing and
    // takes no room, whether its styles or its HIDDEN attribute say so.
    for (const char* button : {"<button style=\"display: none\">b</button>", "<button hidden>b</button>"}) {
        SCOPED_TRACE(button);
        Page buttons(std::string("<p>a") + button + "c</p>", 600, Page::kStyleSheets);
        // Drops what was recorded while the page was built, leaving the calls of the one pass
        // below.
        buttons.frame.ClearLog();
        buttons.formatter.Draw(false);
        // "a" starts at 8 and is 7 pixels wide, so "c" at 15 follows it directly: the button
        // between them has left no gap.
        EXPECT_EQ(buttons.frame.Calls("DrawString"),
            (std::vector<std::string>{"DrawString 8 33 7 a", "DrawString 15 33 7 c"}));
    }
    // A closed DETAILS shows its summary alone, marked as closed.
    Page details("<details><summary>s</summary><p>in</p></details><details open><summary>o</summary><p>shown</p>"
                 "</details>",
        600, Page::kStyleSheets);
    details.frame.ClearLog();
    details.formatter.Draw(false);
    std::string words;
    for (const std::string& call : details.frame.Calls("DrawString"))
        words += call.substr(call.rfind(' ') + 1) + "|";
    // The word "in" of the closed element is missing while "shown" of the open one is there, and
    // the two summaries have different markers.
    EXPECT_EQ(words, "\xE2\x96\xB6\xC2\xA0|s|\xE2\x96\xBC\xC2\xA0|o|shown|");
    // The head stays what the built-in elements make of it.
    PicturePage titled("<head><title>A title</title></head><p>x", "http://pictures.test/page.html", 600,
        PicturePage::kStyleSheets);
    ASSERT_NE(titled.frame.GetDocument().title, nullptr);
    // The title keeps a blank after its last word, and the comparison has to include it.
    EXPECT_STREQ(titled.frame.GetDocument().title, "A title ");
}

TEST(PageStyleTest, LinksToVisitedPagesAreVisited)
{
    // From a page in /dir/, "seen.html#part" becomes /dir/seen.html and "/new.html" goes to the
    // root. The third anchor has a name but no HREF, so it must match neither :link nor :visited.
    const char* html = "<style>a:visited { color: red } a:link { color: green }</style>"
                       "<a href=\"seen.html#part\">x</a> <a href=\"/new.html\">y</a> <a name=n>z</a>";
    std::vector<std::string> asked;
    // Installed before the page is built, as the question is asked during building. Every location
    // is noted, so the order and number of questions can be checked as well as the answers.
    VisitedLinks::Install([&](const std::string& location) {
        asked.push_back(location);
        return location == "http://pictures.test/dir/seen.html";
    });
    PicturePage page(html, "http://pictures.test/dir/page.html", 600, PicturePage::kStyleSheets);
    // The lookup is global and holds a reference to the local list, so it has to be gone before
    // the test ends; the page built further down also relies on its absence.
    VisitedLinks::Install(nullptr);
    EXPECT_EQ(asked, (std::vector<std::string>{"http://pictures.test/dir/seen.html", "http://pictures.test/new.html"}))
        << "each link once, against the page, without its fragment";
    EXPECT_EQ(RunOf(page.formatter, "x")->style->color, kRedText);
    EXPECT_EQ(RunOf(page.formatter, "y")->style->color, kGreenText);
    EXPECT_EQ(RunOf(page.formatter, "z")->style->color, kBlackText) << "an anchor without HREF is no link";
    // Without a lookup nothing is visited.
    PicturePage alone(html, "http://pictures.test/dir/page.html", 600, PicturePage::kStyleSheets);
    // The same link now matches a:link instead of a:visited, hence green where it was red.
    EXPECT_EQ(RunOf(alone.formatter, "x")->style->color, kGreenText);
}

TEST(PageStyleTest, ListItemsWithoutMarkersDrawNone)
{
    const char* items = "<ul><li>x</li></ul>";
    Page marked(std::string("<style></style>") + items, 600, Page::kStyleSheets);
    Page bare(std::string("<style>ul { list-style: none }</style>") + items, 600, Page::kStyleSheets);
    // An inline item is no list item any more, yet its text has to start where that of an item
    // without a marker does. Only its position is compared, so this page is never drawn.
    Page inlined(std::string("<style>li { display: inline }</style>") + items, 600, Page::kStyleSheets);
    ASSERT_NE(marked.Run("x"), nullptr);
    ASSERT_NE(bare.Run("x"), nullptr);
    marked.formatter.Draw(false);
    bare.formatter.Draw(false);
    // The marker stands in the list's indentation: the text starts at the
    // same place with it or without it.
    EXPECT_EQ(bare.Run("x")->x, marked.Run("x")->x);
    EXPECT_EQ(inlined.Run("x")->x, bare.Run("x")->x);
    // The marker of this list is drawn as a filled circle, so the number of circles is the number
    // of markers.
    EXPECT_EQ(marked.frame.Calls("FillCircle").size(), 1u);
    EXPECT_EQ(bare.frame.Calls("FillCircle").size(), 0u);
}

TEST(PageStyleTest, BlockBackgroundsAreDrawnBehindTheirContent)
{
    Page page("<style>div { background-color: #00ff00 }</style><p>a</p><div>one<br>two</div><p>b</p>", 300,
        Page::kStyleSheets);
    page.formatter.Draw(false);
    // The whole log in the order of the calls, since the test is about what is drawn first.
    std::vector<std::string> calls = page.frame.Calls();
    // The size of the log stands for "not found yet". Both indexes leave that value only once, so
    // each ends up at the first matching call.
    size_t fill = calls.size();
    size_t one = calls.size();
    for (size_t i = 0; i < calls.size(); i++) {
        if (fill == calls.size() && calls[i].rfind("FillRect", 0) == 0)
            fill = i;
        if (one == calls.size() && calls[i].find("one") != std::string::npos)
            one = i;
    }
    // Makes sure that a fill was found before the order is compared.
    ASSERT_LT(fill, calls.size());
    EXPECT_LT(fill, one) << "the background goes first";
    // The box covers both lines and no more.
    StrDocElem* first = page.Run("one");
    StrDocElem* second = page.Run("two");
    DocElem* div = page.Elem("DIV");
    ASSERT_NE(div, nullptr);
    // The top edge is that of the first line; the bottom edge must lie between the end of the
    // second line and the start of the paragraph that follows.
    EXPECT_EQ(div->y, first->y);
    EXPECT_GE(div->y + div->h, second->y + second->h);
    EXPECT_LE(div->y + div->h, page.Run("b")->y);
    // Laid out again, the box keeps its place: its height is not taken for
    // its first line's.
    int height = div->h;
    // The paragraph below is watched too: a box that grew at the second formatting would push it
    // down.
    int below = page.Run("b")->y;
    page.formatter.format();
    EXPECT_EQ(div->h, height);
    EXPECT_EQ(page.Run("b")->y, below);
    
}

TEST(PageStyleTest, SheetsFromElsewhere)
{
    // A linked sheet the cache has is used at once; its import too.
    PicturePage::Serve("http://pictures.test/main.css", "@import \"more.css\"; p { color: red }", "text/css");
    // Both sheets are in the cache before the page is built, so the colours are right without
    // waiting for anything.
    PicturePage::Serve("http://pictures.test/more.css", "b { color: green }", "text/css");
    PicturePage linked("<link rel=stylesheet href=main.css><p>x <b>y</b></p>", "http://pictures.test/page.html", 600,
        PicturePage::kStyleSheets);
    ASSERT_NE(linked.formatter.Styles(), nullptr);
    // The imported sheet is not counted separately, though its rule for B takes effect.
    EXPECT_EQ(linked.formatter.Styles()->SheetCount(), 1u);
    EXPECT_EQ(RunOf(linked.formatter, "x")->style->color, kRedText);
    // The B has its own rule from the imported sheet, which wins over the red it would inherit
    // from the paragraph.
    EXPECT_EQ(RunOf(linked.formatter, "y")->style->color, kGreenText);

    // Not a sheet: another relation, another type, an HTML answer.
    PicturePage::Serve("http://pictures.test/page.css", "<p>an error page</p>", "text/html");
    // main.css is still served from above, so in the first three cases only the link's attributes
    // can keep it out. The fourth link is in order, but what it names was answered as text/html.
    for (const char* link : {"<link rel=alternate href=main.css>", "<link rel=\"alternate stylesheet\" href=main.css>",
             "<link rel=stylesheet type=text/other href=main.css>", "<link rel=stylesheet href=page.css>"}) {
        SCOPED_TRACE(link);
        PicturePage page(std::string(link) + "<p>x", "http://pictures.test/page.html", 600, PicturePage::kStyleSheets);
        // With sheets switched on the style object exists even when no sheet was accepted, so it
        // can be asked for its count.
        EXPECT_EQ(page.formatter.Styles()->SheetCount(), 0u);
        EXPECT_EQ(RunOf(page.formatter, "x")->style->color, kBlackText);
    }

    // A remote page never has a local file read.
    PicturePage remote("<link rel=stylesheet href=\"file:///etc/hostname\"><p>x", "http://pictures.test/page.html",
        600, PicturePage::kStyleSheets);
    EXPECT_EQ(remote.formatter.Styles()->SheetCount(), 0u);
    // The refusal is reported on standard error and not passed over in silence.
    EXPECT_NE(remote.err.find("may not read the local file"), std::string::npos) << remote.err;
}

TEST(PageStyleTest, ThePreferenceOffKeepsTheBuiltInStyles)
{
    const char* html = "<style>p { color: red; font-size: 30px } .h { display: none }</style><p>x <b class=h>y</b>";
    // Without the sheets argument the preference is off while the page is parsed, and its old
    // value is back before formatting.
    Page off(html);
    EXPECT_EQ(off.formatter.Styles(), nullptr);
    EXPECT_EQ(off.Run("x")->style->color, kBlackText);
    // 0 is the mark of a size that nothing has set, so the 30 pixels of the sheet have not come
    // through.
    EXPECT_EQ(off.Run("x")->style->size, 0);
    // The rule that would hide the B isn't applied, so its word is among the runs.
    EXPECT_NE(off.Run("y"), nullptr);
    // The sheet's words are the STYLE element's hidden content, as before.
    EXPECT_NE(off.Run("color:"), nullptr);
}
