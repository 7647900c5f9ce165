/*
 * Walks the element tree in document order, in step with the pieces of a PageText, and writes tags
 * and escaped text into one string between the first and the last selected piece. SelectionHtml
 * drives the walk, and WriteTag decides for a tag whether it is left out, closed or handed to
 * OpenTag. Pieces are matched to elements by identity, so text must have been built from the tree
 * that starts at root. The stack of ancestors gives the tags to open at the start, the way back
 * up, and the tags to close at the end.
 */
#include "Engine/Reader/SelectionHtml.h"

#include "Engine/Html/TagAttr.h"
#include "Engine/Html/TagInfo.h"
#include "Engine/Layout/DocElem.h"
#include "Engine/Layout/StrDocElem.h"
#include "Engine/Layout/TagDocElem.h"
#include "Engine/Loading/Url.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// Compares single bytes with ASCII characters, so UTF-8 sequences pass through whole. A quote is
// replaced just in attribute values, where it would end the value; in text it falls through to the
// default case.
void Escape(std::string* out, const char* s, size_t n, bool attribute)
{
    for (size_t i = 0; i < n; i++) {
        switch (s[i]) {
        case '&': *out += "&amp;"; break;
        case '<': *out += "&lt;"; break;
        case '>': *out += "&gt;"; break;
        case '"':
            if (attribute) {
                *out += "&quot;";
                break;
            }
            [[fallthrough]];
        default: *out += s[i]; break;
        }
    }
}

// Tags that carry no part of a selection's markup.
bool LeftOut(const char* name)
{
    static const char* const kOut[] = {"HTML", "HEAD", "BODY", "TITLE", "SCRIPT", "STYLE", "META", "LINK", "BASE",
        "!--", "!DOCTYPE"};
    for (const char* n : kOut)
        if (strcasecmp(name, n) == 0)
            return true;
    return false;
}

// The controls whose content the page's text leaves out (PageText).
bool SkipsContent(const TagDocElem* t)
{
    // The walk does not go below such an element, so its tag is written without the options or
    // text inside. A closing tag does not count.
    const char* name = t->tag->BareName();
    return !t->tag->closing && (strcasecmp(name, "SELECT") == 0 || strcasecmp(name, "TEXTAREA") == 0);
}

std::string LowerName(const TagDocElem* t)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold.
    std::string name = t->tag->BareName();
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

void OpenTag(std::string* out, const TagDocElem* t, const Url* base)
{
    *out += '<';
    *out += LowerName(t);
    // The list holds the last attribute read first.
    std::vector<const TagAttr*> attrs;
    for (const TagAttr* a = t->attrs; a != nullptr; a = a->next)
        attrs.push_back(a);
    for (auto it = attrs.rbegin(); it != attrs.rend(); ++it) {
        const TagAttr* a = *it;
        if (a->name == nullptr)
            continue;
        std::string name = a->name;
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        *out += ' ';
        *out += name;
        // An attribute without a value is written as its bare name, as in "<input disabled>".
        const char* value = a->value.String();
        if (value == nullptr)
            continue;
        std::string shown = value;
        // Pasted elsewhere, links and pictures keep pointing where they did.
        if (name == "href" || name == "src") {
            // An empty result means the location could not be made absolute; the value then stays
            // as the page wrote it.
            std::string absolute = Url::Resolve(value, base);
            if (!absolute.empty()) {
                // The fragment is put back when the resolved location lacks one: "p.html#x"
                // resolved to a location ending in "p.html" gets "#x" again. The test for "#" in
                // the result keeps it from being added twice.
                const char* hash = std::strchr(value, '#');
                shown = absolute + (hash != nullptr && absolute.find('#') == std::string::npos ? hash : "");
            }
        }
        *out += "=\"";
        Escape(out, shown.data(), shown.size(), true);
        *out += '"';
    }
    *out += '>';
}

void WriteTag(std::string* out, const TagDocElem* t, const Url* base)
{
    if (t->tag == nullptr || LeftOut(t->tag->BareName()))
        return;
    if (t->tag->closing) {
        *out += "</" + LowerName(t) + ">";
        return;
    }
    OpenTag(out, t, base);
}

}   // namespace

std::string SelectionHtml(DocElem* root, const PageText& text, TextRange range, const Url* base)
{
    const std::vector<PageText::Piece>& pieces = text.Pieces();
    // Clamped first, so that the empty-range test also covers a range that starts past the end of
    // the text, and range.to - 1 below cannot wrap.
    range.to = std::min<uint32_t>(range.to, uint32_t(text.Text().size()));
    if (root == nullptr || range.from >= range.to || pieces.empty())
        return std::string();
    size_t first = text.PieceAt(range.from);
    // Looks up the last selected byte, not the one after it. If that byte is in a separator,
    // PieceAt gives the piece after it, which is not selected, so last steps back. With "ab" at 0,
    // a line feed at 2 and "cd" at 3, the range 1 to 3 finds piece 1, whose start 3 is not below
    // 3, and last becomes 0.
    size_t last = std::min(text.PieceAt(range.to - 1), pieces.size() - 1);
    if (last > 0 && pieces[last].start >= range.to)
        last--;
    // A range that covers only a separator ends here: in the example above, 2 to 3 gives first 1
    // and last 0.
    if (first >= pieces.size() || first > last)
        return std::string();
    const DocElem* startElem = pieces[first].element;
    const DocElem* endElem = pieces[last].element;

    std::string out;
    bool inside = false;
    // The blank the layout puts after the last run: written before what
    // opens next on its line (after closing tags: "two</a> <b>"), or
    // before the next run where a line wrapped between the two (an
    // opening tag, a BR, breaks it on its own).
    enum class Blank { kNone, kOnLine, kWrap } blank = Blank::kNone;
    size_t piece = 0;   // the next piece the walk may meet
    std::vector<DocElem*> ancestors;
    for (DocElem* e = root; e != nullptr;) {
        // Ancestors are opened outermost first. The start element is not among them: its own text
        // or tag is written further down in this same pass.
        if (e == startElem && !inside) {
            inside = true;
            for (DocElem* a : ancestors)
                if (TagDocElem* t = a->AsTagDocElem())
                    WriteTag(&out, t, base);
        }
        // Without this step piece would stay at the marker and no later run would match its
        // element.
        while (piece < pieces.size() && piece <= last && pieces[piece].element == e && !e->IsTextRun())
            piece++;   // a marker: its item's tag stands for it
        TagDocElem* tag = e->AsTagDocElem();
        if (e->IsTextRun() && piece < pieces.size() && pieces[piece].element == e) {
            if (inside) {
                if (blank != Blank::kNone)
                    out += ' ';
                const PageText::Piece& p = pieces[piece];
                // Cuts the first and last pieces to the range: a piece at 10 of length 5 with the
                // range 12 to 20 gives the bytes 12 to 15.
                uint32_t from = std::max(range.from, p.start);
                uint32_t to = std::min(range.to, p.start + p.length);
                if (from < to)
                    Escape(&out, text.Text().data() + from, to - from, false);
                blank = Blank::kNone;
                if (piece < last) {
                    uint32_t end = p.start + p.length;
                    // Other separators (none, a tab, several line feeds) leave blank at kNone,
                    // since the markup around them makes the gap.
                    const std::string between = text.Text().substr(end, pieces[piece + 1].start - end);
                    if (between == " ")
                        blank = Blank::kOnLine;
                    else if (between == "\n")
                        blank = Blank::kWrap;
                }
            }
            piece++;
        } else if (inside && tag != nullptr && tag->tag != nullptr) {
            // A closing tag leaves the blank pending, so it lands outside the element just closed;
            // an opening tag uses it up or, for a wrapped line, drops it.
            if (blank == Blank::kOnLine && !tag->tag->closing)
                out += ' ';
            if (!tag->tag->closing)
                blank = Blank::kNone;
            WriteTag(&out, tag, base);
        }
        if (e == endElem)
            break;
        bool descend = e->firstChild != nullptr && !(tag != nullptr && tag->tag != nullptr && SkipsContent(tag));
        if (descend) {
            ancestors.push_back(e);
            e = e->firstChild;
            continue;
        }
        // Climbs until an element has a next sibling; an empty stack means that the tree is done.
        while (e != nullptr && e->next == nullptr) {
            if (ancestors.empty()) {
                e = nullptr;
            } else {
                e = ancestors.back();
                ancestors.pop_back();
            }
        }
        if (e != nullptr)
            e = e->next;
    }
    // What is still open closes, innermost first.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        // The same tests as in WriteTag, so a tag that was left out at its opening gets no closing
        // tag either.
        TagDocElem* t = (*it)->AsTagDocElem();
        if (t != nullptr && t->tag != nullptr && !t->tag->closing && !LeftOut(t->tag->BareName()))
            out += "</" + LowerName(t) + ">";
    }
    return out;
}
