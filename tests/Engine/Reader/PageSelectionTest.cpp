// Selecting in a page's text: a drag in characters, words or lines either
// way from where it started, the page whole, what is drawn highlighted,
// and the selection as HTML.

#include "Engine/Reader/PageSelection.h"
#include "Engine/Reader/SelectionHtml.h"

#include "Engine/Loading/Url.h"
#include "tests/Engine/Layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Offsets count into the drawn text, with the end left out: alpha is 0 to 5, beta 6 to 10, gamma
// 11 to 16, the line break sits at 16 and the second line starts at 17. So 11 to 20 takes gamma,
// the break and three letters.
TEST(PageSelectionTest, DragsExtendByTheirUnitEitherWay)
{
    Page page("alpha beta gamma<br>second line here");
    PageText text;
    text.Build(page.formatter.Root());
    ASSERT_EQ(text.Text(), "alpha beta gamma\nsecond line here");
    const struct {
        const char* name;
        uint32_t start;
        PageSelection::Unit unit;
        uint32_t end;   // where the drag goes
        const char* want;
    } kDrags[] = {
        {"a click", 3, PageSelection::kCharacter, 3, ""},
        {"forward", 2, PageSelection::kCharacter, 8, "pha be"},
        {"backward", 8, PageSelection::kCharacter, 2, "pha be"},
        {"across lines", 11, PageSelection::kCharacter, 20, "gamma\nsec"},
        {"a double click", 7, PageSelection::kWord, 7, "beta"},
        {"words forward", 7, PageSelection::kWord, 12, "beta gamma"},
        {"words backward", 7, PageSelection::kWord, 1, "alpha beta"},
        {"a triple click", 20, PageSelection::kLine, 20, "second line here"},
        {"lines", 20, PageSelection::kLine, 3, "alpha beta gamma\nsecond line here"},
    };
    for (const auto& d : kDrags) {
        SCOPED_TRACE(d.name);
        PageSelection s;
        s.Start(text, text.PositionOf(d.start), d.unit);
        // Start sets the unit and the fixed end, Extend moves the other. With words from 7 back to
        // 1, the word under the press stays selected whole, so the result is "alpha beta" and not
        // just the letters between.
        s.Extend(text, text.PositionOf(d.end));
        EXPECT_EQ(s.Text(text), d.want);
        // Only the plain click wants an empty text; a double or triple click selects although its
        // start equals its end.
        EXPECT_EQ(s.Empty(text), d.want[0] == '\0');
    }
    PageSelection all;
    all.SelectAll(text);
    EXPECT_EQ(all.Text(text), text.Text());
    // A Shift+click without a press extends from the top.
    PageSelection shift;
    shift.Extend(text, text.PositionOf(5));
    EXPECT_EQ(shift.Text(text), "alpha");
}

TEST(PageSelectionTest, HighlightsCoverTheSelectedPartOfEachRun)
{
    Page page("alpha beta<br>gamma");
    // This is the formatter's own selection, held by reference, so that the changes below show in
    // SelectedText and Draw.
    PageSelection& s = page.formatter.Selection();
    const PageText& text = page.formatter.Text();
    // The line break counts as one character at 10 and gamma starts at 11, so 13 lies two letters
    // into it.
    s.Start(text, text.PositionOf(2), PageSelection::kCharacter);
    s.Extend(text, text.PositionOf(13));
    EXPECT_EQ(page.formatter.SelectedText(), "pha beta\nga");
    page.frame.ClearLog();
    page.formatter.Draw(false);
    StrDocElem* alpha = page.Run("alpha");
    StrDocElem* beta = page.Run("beta");
    StrDocElem* gamma = page.Run("gamma");
    // One character's width in the fake frame, which turns offsets within a run into pixels: the
    // selection starts two characters into the first run, at x + 2 * a.
    const int a = FakeFrame::kAdvance;
    // "pha" and the blank after it, "beta" (the line ends there), "ga".
    std::vector<std::string> want = {
        "DrawHighlight 0 " + std::to_string(alpha->x + 2 * a) + " " + std::to_string(alpha->y) + " "
            + std::to_string(alpha->w - 2 * a) + " " + std::to_string(alpha->h) + " 'pha'",
        "DrawHighlight 0 " + std::to_string(beta->x) + " " + std::to_string(beta->y) + " " + std::to_string(4 * a)
            + " " + std::to_string(beta->h) + " 'beta'",
        "DrawHighlight 0 " + std::to_string(gamma->x) + " " + std::to_string(gamma->y) + " "
            + std::to_string(2 * a) + " " + std::to_string(gamma->h) + " 'ga'",
    };
    EXPECT_EQ(page.frame.Calls("DrawHighlight"), want);
    // Drawing only a part of the page highlights only what lies in it.
    page.frame.ClearLog();
    page.formatter.SetDrawArea(0, gamma->y, 600, gamma->h);
    page.formatter.Draw(false);
    EXPECT_EQ(page.frame.Calls("DrawHighlight").size(), 1u);
}

TEST(PageSelectionTest, HtmlKeepsTheTagsAroundAndInside)
{
    Page page("<p>one <a href=\"/x#part\">two</a> <b>three four</b></p><ul><li>item</ul>");
    UrlQuery at;
    at.SetUrl("http://127.0.0.1/dir/p.html");
    // The page's address is the base for the link. As the link starts with a slash it replaces the
    // whole path, dir included.
    page.frame.GetDocument().url = std::make_unique<Url>(&at, nullptr, Url::NoLookup{});
    const PageText& text = page.formatter.Text();
    // The bullet at 19 takes three bytes in UTF-8 and offsets count bytes, so "item" spans 23 to
    // 27, the end used for the list below.
    ASSERT_EQ(text.Text(), "one two three four\n\xE2\x80\xA2 item");
    const struct {
        const char* name;
        uint32_t from, to;
        const char* want;
    } kParts[] = {
        {"inside a bold run", 9, 16, "<p><b>hree fo</b></p>"},
        {"across a link", 1, 10, "<p>ne <a href=\"http://127.0.0.1/x#part\">two</a> <b>th</b></p>"},
        {"into the list", 14, 27, "<p><b>four</b></p><ul><li>item</li></ul>"},
        {"across a line break", 0, 3, "<p>one</p>"},
    };
    for (const auto& p : kParts) {
        SCOPED_TRACE(p.name);
        // Tags around a part are opened and closed even where the range cuts a run in two. The
        // drawn bullet is left out of the HTML, since the list item's tag already implies it.
        EXPECT_EQ(SelectionHtml(page.formatter.Root(), text, {p.from, p.to}, page.formatter.PageUrl()), p.want);
    }
    // An empty range gives no tags either, not even those of the element it lies in.
    EXPECT_EQ(SelectionHtml(page.formatter.Root(), text, {4, 4}, nullptr), "");
}

}   // namespace
