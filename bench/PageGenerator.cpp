/*
 * Builds benchmark pages and a style sheet as strings. The text, soup and table generators each
 * start an Rng from their seed and hand it by reference to helpers that append to the output, so
 * the same arguments give the same bytes. The order of the draws is therefore part of the result:
 * one draw more or less changes what follows it. Text and soup grow until a byte size is reached,
 * the table has a number of rows, and the nested page and the sheet use no random numbers.
 */
#include "bench/PageGenerator.h"

#include <cstdio>

namespace {

// A small linear congruential generator: portable and reproducible.
class Rng {
public:
    // Multiplying by an odd number modulo 2^32 sends different seeds to different states; seed 0
    // starts from 1.
    explicit Rng(uint32_t seed) : state(seed * 2654435761u + 1) {}
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        // The lowest bits of such a generator repeat after a few steps (the last one simply
        // alternates), so they are dropped and 24 bits remain. From state 1 the next state is
        // 1015568748 and the result 3967065.
        return state >> 8;
    }
    // A number from 0 to n - 1; n must not be 0.
    uint32_t Below(uint32_t n) { return Next() % n; }

private:
    uint32_t state;
};

const char* const kWords[] = {
    "the", "browser", "renders", "pages", "quickly", "layout", "engine", "of", "text", "and", "images",
    "tables", "forms", "links", "history", "cache", "network", "request", "response", "header", "cookie",
    "element", "attribute", "style", "font", "colour", "window", "view", "scroll", "paragraph", "heading",
    "list", "item", "rule", "document", "frame", "script", "interpreter", "parser", "token", "stack",
    "band", "width", "height", "line", "break", "word", "run", "measure", "draw", "click", "pointer",
    "status", "message", "preference", "encoding", "conversion", "benchmark", "memory", "linear", "a", "in",
    "to", "with",
};
constexpr uint32_t kWordCount = sizeof kWords / sizeof kWords[0];

// Puts a separator before each word but the first, so callers write the blanks around the run
// themselves. Three words take five draws.
void Words(std::string& out, Rng& rng, int n)
{
    for (int i = 0; i < n; i++) {
        if (i > 0)
            out += (rng.Below(12) == 0) ? "\n" : " ";
        out += kWords[rng.Below(kWordCount)];
    }
}

void Colour(std::string& out, Rng& rng)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%06x", rng.Next() & 0xFFFFFF);
    out += buffer;
}

void TextParagraph(std::string& out, Rng& rng, uint32_t& links)
{
    out += "<p>";
    int pieces = 4 + static_cast<int>(rng.Below(6));
    for (int i = 0; i < pieces; i++) {
        if (i > 0)
            out += ' ';
        // Cases 0 to 4 take one draw in eight each, the default the other three: plain runs of 5
        // to 14 words.
        switch (rng.Below(8)) {
        case 0:
            out += "<a href=\"/page/" + std::to_string(links++) + ".html\">";
            Words(out, rng, 1 + static_cast<int>(rng.Below(3)));
            out += "</a>";
            break;
        case 1:
            out += "<b>";
            Words(out, rng, 1 + static_cast<int>(rng.Below(3)));
            out += "</b>";
            break;
        case 2:
            out += "<i>";
            Words(out, rng, 1 + static_cast<int>(rng.Below(3)));
            out += "</i>";
            break;
        case 3:
            out += "<font color=\"";
            Colour(out, rng);
            out += "\">";
            Words(out, rng, 2 + static_cast<int>(rng.Below(4)));
            out += "</font>";
            break;
        case 4:
            Words(out, rng, 3);
            out += " &amp; ";
            Words(out, rng, 2);
            break;
        default:
            Words(out, rng, 5 + static_cast<int>(rng.Below(10)));
            break;
        }
    }
    out += "</p>\n";
}

}   // namespace

std::string GenerateTextPage(size_t size, uint32_t seed)
{
    Rng rng(seed);
    std::string out;
    out.reserve(size + 4096);
    out += "<html><head><title>Benchmark page</title></head><body>\n";
    uint32_t links = 0;
    // The size is tested between sections only, so the page overshoots it by the rest of the last
    // section. Size 0 leaves just the head and the closing tags.
    for (int section = 1; out.size() < size; section++) {
        // Section 1 gets h2, section 2 h3 and section 3 h1. The closing tag repeats the
        // expression, so the two have to change together.
        out += "<h" + std::to_string(1 + section % 3) + ">Section " + std::to_string(section) + " ";
        Words(out, rng, 3);
        out += "</h" + std::to_string(1 + section % 3) + ">\n";
        int paragraphs = 3 + static_cast<int>(rng.Below(4));
        for (int p = 0; p < paragraphs; p++)
            TextParagraph(out, rng, links);
        if (rng.Below(2) == 0) {
            bool ordered = rng.Below(2) == 0;
            out += ordered ? "<ol>\n" : "<ul>\n";
            int items = 2 + static_cast<int>(rng.Below(5));
            for (int i = 0; i < items; i++) {
                out += "<li>";
                Words(out, rng, 3 + static_cast<int>(rng.Below(8)));
                out += "</li>\n";
            }
            out += ordered ? "</ol>\n" : "</ul>\n";
        }
        if (rng.Below(3) == 0)
            out += "<hr>\n";
    }
    out += "</body></html>\n";
    return out;
}

std::string GenerateTagSoup(size_t size, uint32_t seed)
{
    Rng rng(seed);
    std::string out;
    out.reserve(size + 4096);
    out += "<HTML><body bgcolor=white>\n";
    static const char* const kEntities[] = {"&nbsp;", "&amp;", "&lt;", "&gt;", "&#169;", "&eacute;", "&foo;",
        "&Ouml;", "&quot;", "AT&T"};
    for (int block = 0; out.size() < size; block++) {
        // Paragraphs and list items are never closed.
        out += rng.Below(2) ? "<P>" : "<p align=center>";
        Words(out, rng, 6 + static_cast<int>(rng.Below(10)));
        switch (rng.Below(7)) {
        case 0:
            // Misnested faces: the closing B closes the I implicitly; the
            // closing I is then stray.
            out += " <b><i>";
            Words(out, rng, 3);
            out += "</b></i> ";
            break;
        case 1:
            out += " <ul><li>";
            Words(out, rng, 3);
            out += "<li>";
            Words(out, rng, 4);
            out += "</ul> ";
            break;
        case 2:
            out += " </span></div></td></b> ";   // stray closing tags
            break;
        case 3:
            if (block % 5 == 0) {
                // An unknown tag, and a stray unknown closing one.
                out += " <o:p>";
                Words(out, rng, 2);
                out += "</o:p></o:q> ";
            } else {
                out += " <li>an item <p>in a paragraph</li></p> ";   // stray closings
            }
            break;
        case 4:
            // A > and a -- come before the --> that ends the comment, so a parser that stopped at
            // either would spill the rest into the page.
            out += " <!-- a comment with <b> tags -- inside --> ";
            break;
        case 5:
            out += " <a href=/x/" + std::to_string(block) + ".html target=_top>";
            Words(out, rng, 2);
            out += "</A> ";
            break;
        default:
            out += " <font color=";
            Colour(out, rng);
            out += " face=\"Arial, Helvetica\">";
            Words(out, rng, 4);
            out += "</FONT> ";
            break;
        }
        out += ' ';
        // The 10 is the number of entries in kEntities and has to follow it: with fewer entries
        // the index would run past the end.
        out += kEntities[rng.Below(10)];
        out += ' ';
        // Now and then a font that is never closed.
        if (block % 97 == 0) {
            // Blocks 0, 97, 194 and so on: a page of 1000 blocks leaves 11 fonts open, so open
            // elements pile up with the size.
            out += "<font size=+1>";
        }
        out += (rng.Below(3) == 0) ? "<br>\n" : "\n";
    }
    out += "</body>\n";
    return out;
}

// Each row fills eight grid columns, be it with cells of its own, a cell two columns wide or one
// reaching down from the row above.
std::string GenerateTablePage(int rows, uint32_t seed)
{
    Rng rng(seed);
    std::string out;
    out.reserve(static_cast<size_t>(rows) * 200 + 4096);
    out += "<html><head><title>Benchmark table</title></head><body>\n";
    out += "<h1>A table of " + std::to_string(rows) + " rows</h1>\n";
    out += "<table border=1 cellpadding=2 cellspacing=1>\n";
    uint32_t links = 0;
    bool coveredBelow = false;   // column 0 of this row belongs to a rowspan above
    for (int r = 0; r < rows; r++) {
        out += "<tr>";
        int columns = 8;
        if (coveredBelow) {
            columns = 7;
            coveredBelow = false;
        } else if (r % 25 == 0 && r + 1 < rows) {
            // Rows 0, 25, 50 and so on reach into the next row, which then writes seven cells. The
            // last row is excepted, having no row below: with 26 rows, row 25 gets no such cell.
            out += "<td rowspan=2 bgcolor=\"#eeeeff\">";
            Words(out, rng, 2);
            out += "</td>";
            columns = 7;
            coveredBelow = true;
        }
        for (int c = 0; c < columns; c++) {
            if (r % 10 == 5 && c == 2) {
                out += "<td colspan=2>";
                Words(out, rng, 3);
                out += "</td>";
                // This step and the loop's own move c from 2 to 4, past both columns of the wide
                // cell. Row 25 can have both kinds of span: 1 + 2 + 2 + 3 = 8 columns in seven
                // cells.
                c++;
                continue;
            }
            out += "<td>";
            switch (rng.Below(10)) {
            case 0:
                out += "<a href=\"/row/" + std::to_string(links++) + ".html\">";
                Words(out, rng, 1);
                out += "</a>";
                break;
            case 1:
                out += "<b>";
                Words(out, rng, 2);
                out += "</b>";
                break;
            default:
                Words(out, rng, 1 + static_cast<int>(rng.Below(3)));
                break;
            }
            out += "</td>";
        }
        out += "</tr>\n";
    }
    out += "</table>\n<p>After the table.</p>\n</body></html>\n";
    return out;
}

// Each level is a table cell with a list whose item holds the next level; level 0 is the
// outermost. The second loop has to close as many levels as the first opened. Depth 0 leaves the
// innermost text without a table.
std::string GenerateNestedPage(int depth)
{
    std::string out = "<html><head><title>Nested tables and lists</title></head><body>\n";
    for (int d = 0; d < depth; d++)
        out += "<table border=1 cellpadding=1><tr><td>level " + std::to_string(d) + "<ul><li>";
    out += "the innermost cell";
    for (int d = 0; d < depth; d++)
        out += "</li></ul></td></tr></table>";
    out += "\n<p>After the tables.</p>\n</body></html>\n";
    return out;
}

// Gives the same text at each call: 200 style rules, those inside @media included. The loops run
// until the counter reaches a mark, so raising the counter before a loop shortens that loop.
std::string GenerateRealisticSheet()
{
    std::string css = ":root { --accent: #2a6; --gap: 12px; }\n";
    int rules = 1;
    const char* const kElements[] = {"html", "body", "h1", "h2", "h3", "p", "a", "ul", "ol", "li", "b", "i", "font",
        "hr", "em", "strong", "code", "pre", "table", "td"};
    for (const char* e : kElements) {
        css += std::string(e) + " { margin: 0 0 var(--gap); line-height: 1.5; color: #333; }\n";
        rules++;
    }
    // The loops over i start again from 0, so the same classes come back: .c0 gets its padding
    // here, and further down a descendant selector, a hover rule and display: none.
    for (int i = 0; rules < 80; i++, rules++)
        css += ".c" + std::to_string(i) + " { padding: " + std::to_string(i % 7) + "px; border: 1px solid #ddd; }\n";
    css += ".note { background-color: #ffd; border-left: 4px solid var(--accent); padding: 0.5em 1em; }\n";
    css += ".lead { font-size: 1.2em; } .intro::first-letter { font-size: 2em; }\n";
    css += ".item { list-style: square inside; } .nav .item { display: inline-block; margin-right: 1em; }\n";
    // The doubled backslash leaves the CSS escape \2197 (an arrow) in the sheet. With a single one
    // C++ would read the octal escape \21 followed by 97.
    css += "a.ext::after { content: \" \\2197\"; } a[href$=\".pdf\"] { color: red; } a[href^=\"http\"] { color: #06c; }\n";
    rules += 7;
    for (int i = 0; rules < 140; i++, rules++) {
        // Six kinds of selector take turns: i = 0, 6 and 12 give the descendant one, and i = 3
        // gives the id p300.
        switch (i % 6) {
        case 0: css += "body .c" + std::to_string(i) + " p { color: #123; }\n"; break;
        case 1: css += "ul.list > li.c" + std::to_string(i) + " { margin-left: 2em; }\n"; break;
        case 2: css += ".note + p.c" + std::to_string(i) + " { margin-top: 0; }\n"; break;
        case 3: css += "#p" + std::to_string(i * 100) + " b { font-weight: 900; }\n"; break;
        case 4: css += "h2.title ~ .c" + std::to_string(i) + " { clear: both; }\n"; break;
        case 5: css += "ol li:nth-child(2n+1).c" + std::to_string(i) + " { background-color: #eee; }\n"; break;
        }
    }
    css += "a:hover { color: var(--accent); text-decoration: underline; } li:hover > a { color: #c00; }\n";
    css += "p b, p i { color: #000; } li a { font-weight: bold; } h1, h2, h3 { font-family: Georgia, serif; }\n";
    rules += 6;
    for (int i = 0; rules < 180; i++, rules++)
        css += ".c" + std::to_string(i) + ":hover { background-color: #f0f0f0; }\n";
    css += "@media (max-width: 600px) {\n";
    for (int i = 0; rules < 200; i++, rules++)
        css += "  .c" + std::to_string(i) + " { display: none; } \n";
    css += "}\n";
    return css;
}
