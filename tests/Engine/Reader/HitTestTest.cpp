// The hit test through the index of placed elements answers as the walk
// over every element does, on generated pages of links, lists, tables,
// form fields and pictures, for pointer moves and clicks alike.

#include "Engine/Layout/DocElem.h"
#include "Engine/Layout/INPUT_DocElem.h"
#include "Engine/Loading/Url.h"
#include "Engine/Reader/DocFormater.h"
#include "tests/Engine/Html/HtmlTestSupport.h"
#include "tests/Support/FakeFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reproducible pieces of pages.
class Pieces {
public:
    explicit Pieces(uint32_t seed) : state(seed) {}

    // n must be positive, as 0 would divide by zero. Seed 1 moves the state to 1015568748, which
    // shifted right by 8 is 3967065, so Below(9) then gives 0.
    int Below(int n)
    {
        // Unsigned arithmetic wraps at 2^32, so a seed yields the same sequence on any platform.
        // The low 8 bits are dropped below because in a generator of this form they repeat after
        // short periods.
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<uint32_t>(n));
    }
    std::string Words(int n)
    {
        static const char* const kWords[] = {"page", "of", "words", "a", "link", "table", "cell", "field", "more"};
        std::string s;
        for (int i = 0; i < n; i++)
            s += std::string(i > 0 ? " " : "") + kWords[Below(9)];
        return s;
    }
    std::string Link()
    {
        // The count makes the addresses on a page differ, so that an answer naming the wrong link
        // shows up in the comparison.
        int n = links++;
        switch (Below(6)) {
        case 0: return "<a href=\"/l" + std::to_string(n) + "\"><b>" + Words(2) + "</b> " + Words(1) + "</a>";
        case 1: return "<a href=\"/e" + std::to_string(n) + "\"></a>";   // no content
        case 2: return "<a name=\"n" + std::to_string(n) + "\">" + Words(2) + "</a>";   // not active
        case 3: return "<a href=\"/o" + std::to_string(n) + "\" onclick=\"go()\" alt=\"t" + std::to_string(n) + "\">"
                + Words(3) + "</a>";
        case 4: return "<a href=\"/i" + std::to_string(n) + "\"><img src=\"p.png\" width=30 height=20></a>";
        default: return "<a href=\"/w" + std::to_string(n) + "\">" + Words(1 + Below(4)) + "</a>";
        }
    }
    std::string Text(int pieces)
    {
        std::string s;
        for (int i = 0; i < pieces; i++)
            s += (Below(3) == 0 ? Link() : Words(1 + Below(5))) + " ";
        return s;
    }
    std::string Field()
    {
        switch (Below(6)) {
        case 0: return "<input type=text name=t size=" + std::to_string(5 + Below(20)) + ">";
        case 1: return "<input type=checkbox name=c>";
        case 2: return "<input type=radio name=r value=" + std::to_string(Below(3)) + ">";
        case 3: return "<input type=submit value=\"Send it\">";
        case 4: return "<input type=image src=\"b.png\" width=40 height=16>";
        default: return "<select name=s><option>one<option>two</select>";
        }
    }
    // depth bounds the nesting: a cell may hold a further table only while depth is above 0, and
    // passes on one less, so Table(2) goes at most three tables deep.
    std::string Table(int depth)
    {
        std::string s = "<table border=" + std::to_string(Below(3)) + " cellpadding=2>";
        int rows = 2 + Below(4);
        for (int r = 0; r < rows; r++) {
            s += "<tr>";
            for (int c = 0; c < 3; c++) {
                // The second draw happens only when the first is not 0, so a cell never carries
                // both spans.
                std::string span = Below(6) == 0 ? " colspan=2" : Below(8) == 0 ? " rowspan=2" : "";
                s += "<td" + span + ">" + Text(1 + Below(3));
                if (Below(4) == 0)
                    s += Field();
                if (depth > 0 && Below(5) == 0)
                    s += Table(depth - 1);
                s += "</td>";
            }
            s += "</tr>";
        }
        return s + "</table>";
    }
    std::string List(int depth)
    {
        std::string s = Below(2) == 0 ? "<ul>" : "<ol>";
        // The bound is drawn anew at each test and lies between 2 and 5. Items 0 and 1 therefore
        // always come, a third with a chance of 3 in 4, a fourth then 1 in 2 and a fifth then 1 in
        // 4.
        for (int i = 0; i < 2 + Below(4); i++) {
            s += "<li>" + Text(2);
            if (depth > 0 && Below(3) == 0)
                s += List(depth - 1);
        }
        return s + (s.compare(0, 4, "<ul>") == 0 ? "</ul>" : "</ol>");
    }

private:
    uint32_t state;
    int links = 0;
};

std::string TextPage(uint32_t seed)
{
    Pieces p(seed);
    std::string s = "<html><body><h1>" + p.Words(3) + "</h1>";
    for (int i = 0; i < 12; i++)
        s += "<p>" + p.Text(6) + "</p>";
    // A link left open runs on to the end of the page.
    return s + "<p><a href=\"/open\">" + p.Text(8) + "<p>" + p.Text(4);
}

std::string ListPage(uint32_t seed)
{
    Pieces p(seed);
    std::string s;
    for (int i = 0; i < 8; i++)
        s += p.List(2) + "<dl><dt>" + p.Words(2) + "<dd>" + p.Text(3) + "</dl>";
    return s;
}

std::string TablePage(uint32_t seed)
{
    Pieces p(seed);
    std::string s;
    for (int i = 0; i < 5; i++)
        s += p.Text(3) + p.Table(2) + "<br>";
    return s;
}

std::string FormPage(uint32_t seed)
{
    Pieces p(seed);
    std::string s = "<form action=\"/f\">";
    for (int i = 0; i < 20; i++)
        s += p.Text(2) + p.Field() + (p.Below(3) == 0 ? "<br>" : " ");
    s += "</form><form action=\"/g\" method=post>" + p.Table(1) + p.Field() + "</form>";
    return s;
}

std::string PicturePage(uint32_t seed)
{
    Pieces p(seed);
    std::string s;
    for (int i = 0; i < 25; i++)
        s += "<img src=\"x" + std::to_string(i) + ".png\" width=" + std::to_string(10 + p.Below(90)) + " height="
            + std::to_string(10 + p.Below(60)) + (p.Below(3) == 0 ? " align=right" : "") + ">" + p.Text(2);
    return s;
}

// The seed goes unused, so the three runs share one page; the parameter is there to fit the
// function pointer in the test's table.
std::string SoupPage(uint32_t)
{
    // Misnested and stray tags around links.
    return "<a href=\"/1\"><b>bold link</a> after</b> <i><a href=\"/2\">two</i> three</a> "
           "<a href=\"/3\">three <a href=\"/4\">four</a> five</a></a> <table><tr><td><a href=\"/5\">in cell"
           "</td><td>next cell</td></tr></table> out <a href=\"/6\"><p>para in link</a> tail "
           "<ul><li><a href=\"/7\">item<li>next item</a></ul></a></b>";
}

// A formatter whose hit tests walk every element.
class WalkingFormatter : public DocFormater {
protected:
    // The two kinds of formatter differ in this answer alone, so a difference in results points to
    // how the element was looked up.
    bool HitTestsUseIndex() const override { return false; }
};

std::unique_ptr<DocFormater> MakeFormatter(bool walk)
{
    if (walk)
        return std::make_unique<WalkingFormatter>();
    return std::make_unique<DocFormater>();
}

struct LaidOut {
    explicit LaidOut(const std::string& html, bool walk)
        : frame(nullptr, 500, 300), owned(MakeFormatter(walk)), formatter(*owned)
    {
        ParseQuietly(formatter, html);
        // Output from attaching and layout is captured and thrown away. GoogleTest allows one
        // capture per stream at a time, so these must end before Select begins its own.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        formatter.AttachToFrame(&frame);
        formatter.format();
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
    }

    // What each gesture gives: its result, the query it filled, the field
    // with the focus (by id from the first element's) and the status text;
    // then what the gestures wrote.
    std::vector<std::string> Select(const std::vector<std::pair<int, int>>& points)
    {
        std::vector<std::string> results;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        for (const auto& [x, y] : points) {
            // Focus and status text carry over from one gesture to the next, so both formatters
            // must get the same points in the same order.
            for (Action action : {ACTION_MOVE, ACTION_CLICK}) {
                UrlQuery query;
                bool result = formatter.Select(x, y, action, &query);
                DocElem* field = formatter.FocusedField();
                // The distance from the root's id is used, so it does not matter where a
                // formatter's ids start; -1 stands for no focused field.
                int focused = field != nullptr ? field->id - formatter.Root()->id : -1;
                // A null pointer is written as a dash, since adding one to a string is undefined.
                // A miss at -4,-4 with nothing filled in, focused or reported reads "-4,-4 move
                // miss - - focus -1 ".
                results.push_back(std::to_string(x) + "," + std::to_string(y) + (action == ACTION_CLICK ? " click " : " move ")
                    + (result ? "hit " : "miss ") + (query.Url() ? query.Url() : "-") + " "
                    + (query.name ? query.name : "-") + " focus " + std::to_string(focused) + " "
                    + (frame.messages.empty() ? "" : frame.messages.back()));
            }
        }
        // Ends the captures and adds what was written as the last two entries, so P points give 2P
        // + 2 of them.
        results.push_back(testing::internal::GetCapturedStdout());
        results.push_back(testing::internal::GetCapturedStderr());
        return results;
    }

    FakeFrame frame;
    std::unique_ptr<DocFormater> owned;
    DocFormater& formatter;
};

}   // namespace

TEST(HitTestTest, TheIndexAnswersAsTheWalkOverEveryElement)
{
    const struct {
        const char* name;
        std::string (*page)(uint32_t);
    } kPages[] = {
        {"text and links", TextPage}, {"lists", ListPage}, {"tables", TablePage}, {"forms", FormPage},
        {"pictures", PicturePage}, {"tag soup", SoupPage},
    };
    for (const auto& c : kPages) {
        for (uint32_t seed = 1; seed <= 3; seed++) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(seed));
            std::string html = c.page(seed);
            LaidOut walked(html, true), indexed(html, false);
            // Points in every box (by turns its corners and middle) and a
            // grid over the page and past its edges.
            std::vector<std::pair<int, int>> points;
            int turn = 0;
            // Follows sourcePrev back from the element added last. The boxes come from the walking
            // formatter alone, and the same points then serve for both.
            for (DocElem* e = walked.formatter.LastAdded(); e != nullptr; e = e->sourcePrev, turn++) {
                // A box at x 10 with width 30 gives 10, 39 or 25 across, since its last column is
                // x + w - 1. With width 0 that point falls just left of the box.
                if (turn % 3 == 0)
                    points.push_back({e->x, e->y});
                else if (turn % 3 == 1)
                    points.push_back({e->x + e->w - 1, e->y + e->h - 1});
                else
                    points.push_back({e->x + e->w / 2, e->y + e->h / 2});
            }
            // The spacing grows with the page to keep the grid near 40 rows: a height of 4000
            // gives 100, one of 200 gives 9. The minimum also keeps the step above 0 for heights
            // under 40, where the loop would not end.
            int rows = std::max(9, walked.frame.frameHeight / 40);
            for (int y = -4; y < walked.frame.frameHeight + 8; y += rows)
                for (int x = -4; x < 520; x += 17)
                    points.push_back({x, y});
            std::vector<std::string> want = walked.Select(points);
            std::vector<std::string> got = indexed.Select(points);
            ASSERT_EQ(got.size(), want.size());
            int hits = 0;
            for (size_t i = 0; i < want.size(); i++) {
                // Stops at the first difference, because a wrong focus or status would run on into
                // the entries after it.
                ASSERT_EQ(got[i], want[i]);
                hits += want[i].find(" hit ") != std::string::npos;
            }
            // Without this check, a formatter that fell back to the walk would pass by comparing
            // the walk with itself.
            EXPECT_TRUE(indexed.formatter.IndexReady()) << "the index was used";
            // Two lists of nothing but misses would agree too, so at least one gesture has to hit.
            EXPECT_GT(hits, 0);
        }
    }
}
