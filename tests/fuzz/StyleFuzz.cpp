// The style engine end to end: the bytes are a sheet (and, cut in two, an
// imported sheet, a STYLE attribute and a media list), cascaded with the
// user agent's sheet over a small page at a viewport the input picks, with
// pseudo-elements, hover changes and a viewport change.
#include "Engine/Style/StyleResolver.h"
#include "Engine/Style/StyleSheet.h"
#include "Engine/Style/UserAgentSheet.h"
#include "tests/fuzz/FuzzSupport.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

// One row of the page table; a row's position is its identity. Parents stand before their
// children, because StyleAll looks up a parent's style while going through the rows once. The
// numbers 4 in StyleAttribute and 11 in the hover walk are also positions, so inserting a row
// above them shifts what they mean.
struct Element {
    const char* name;
    int parent;   // index, -1 for the root
    const char* id;
    const char* classes;
    const char* attribute;   // "name=value" or ""
    uint32_t states;
};

// html > head, body > (h1, p.intro > a + b, ul#list > li*3 > a, div > input, table > tr > td*2)
const Element kPage[] = {
    {"html", -1, "", "", "lang=en", kStateRoot},
    {"head", 0, "", "", "", 0},
    {"body", 0, "top", "page main", "", 0},
    {"h1", 2, "title", "", "", 0},
    {"p", 2, "", "intro note", "title=a b", 0},
    {"a", 4, "", "ext", "href=http://x/a.pdf", kStateLink},
    {"b", 4, "", "", "", kStateEmpty},
    {"ul", 2, "list", "nav", "", 0},
    {"li", 7, "", "item", "", 0},
    {"li", 7, "", "item x", "", 0},
    {"li", 7, "", "item", "", 0},
    {"a", 9, "", "", "href=/b", kStateVisited},
    {"div", 2, "", "box", "data-x=Hello-World", 0},
    {"input", 12, "", "", "type=checkbox", kStateChecked | kStateEnabled | kStateEmpty},
    {"table", 2, "", "", "border=1", 0},
    {"tr", 14, "", "", "", 0},
    {"td", 15, "", "", "", kStateEmpty},
    {"td", 15, "", "c", "colspan=2", kStateEmpty},
};
constexpr int kCount = int(sizeof kPage / sizeof kPage[0]);

class FuzzTree : public StyleTree {
public:
    explicit FuzzTree(std::string styleText) : styleText(std::move(styleText))
    {
        for (int i = 0; i < kCount; i++)
            states[i] = kPage[i].states;
    }
    static int I(StyleNode e) { return int(static_cast<const uint32_t*>(e) - Handles()); }
    static StyleNode H(int i) { return i < 0 || i >= kCount ? nullptr : Handles() + i; }

    std::string_view LocalName(StyleNode e) const override { return kPage[I(e)].name; }
    std::string_view Id(StyleNode e) const override { return kPage[I(e)].id; }
    std::string_view ClassNames(StyleNode e) const override { return kPage[I(e)].classes; }
    bool Attribute(StyleNode e, std::string_view name, std::string_view* value) const override
    {
        // Split at the first '=', so the value may hold more of them. A row with "" has no '=' and
        // matches no name, and value is left untouched on false. Ids and classes are not found
        // here, as they have fields of their own.
        std::string_view a = kPage[I(e)].attribute;
        size_t eq = a.find('=');
        if (eq == std::string_view::npos || a.substr(0, eq) != name)
            return false;
        *value = a.substr(eq + 1);
        return true;
    }
    StyleNode Parent(StyleNode e) const override { return H(kPage[I(e)].parent); }
    StyleNode PreviousSibling(StyleNode e) const override
    {
        // Rows are in document order, so the nearest lower row with the same parent is the
        // previous sibling. From the div (12) the walk passes 11 to 8, whose parents are 9 and 7,
        // and stops at the ul (7).
        for (int i = I(e) - 1; i >= 0; i--)
            if (kPage[i].parent == kPage[I(e)].parent)
                return H(i);
        return nullptr;
    }
    StyleNode NextSibling(StyleNode e) const override
    {
        for (int i = I(e) + 1; i < kCount; i++)
            if (kPage[i].parent == kPage[I(e)].parent)
                return H(i);
        return nullptr;
    }
    uint32_t States(StyleNode e) const override { return states[I(e)]; }
    std::string_view StyleAttribute(StyleNode e) const override
    {
        // Only the p carries the input's text as its style; the view points into this tree's own
        // string.
        return I(e) == 4 ? std::string_view(styleText) : std::string_view();
    }

    // Copied from kPage for each tree, so hover bits set during one input do not reach the next.
    uint32_t states[kCount];

private:
    static const uint32_t* Handles()
    {
        static const uint32_t handles[kCount] = {};
        return handles;
    }
    std::string styleText;
};

void StyleAll(StyleResolver& resolver, const ComputedStyle** styles)
{
    for (int i = 0; i < kCount; i++) {
        const ComputedStyle* parent = kPage[i].parent >= 0 ? styles[kPage[i].parent] : nullptr;
        // The parent's entry was filled earlier in this same pass, so a restyle inherits from new
        // styles, not from those of the pass before.
        styles[i] = resolver.StyleFor(FuzzTree::H(i), parent);
        resolver.PseudoStyleFor(FuzzTree::H(i), PseudoElement::Before, styles[i]);
        resolver.PseudoStyleFor(FuzzTree::H(i), PseudoElement::After, styles[i]);
    }
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietEngine();
    // An FNV-1a hash of all the bytes, so equal inputs give equal choices below.
    uint32_t seed = 2166136261u;
    for (size_t i = 0; i < size; i++)
        seed = (seed ^ data[i]) * 16777619u;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // Stays below size, or 0 for empty input, so the substr calls from it cannot throw.
    size_t cut = size == 0 ? 0 : seed % size;

    auto sheet = StyleSheet::Parse(text, StyleOrigin::Author, "fuzz.css");
    for (size_t i = 0; i < sheet->ImportCount() && i < 3; i++)
        sheet->SetImport(i, StyleSheet::Parse(text.substr(cut), StyleOrigin::Author, sheet->ImportUrl(i)));
    MediaQueryList media = MediaQueryList::Parse(text.substr(0, std::min<size_t>(cut, 300)));

    FuzzTree tree(std::string(text.substr(cut, 2000)));
    StyleSettings settings;
    // Width is 100 to 1599 and height 100 to 1099, the height taken from the quotient that the
    // width leaves over. Empty input keeps the starting seed, 2166136261, which gives 1361 by 190
    // on screen.
    settings.viewport.width = float(100 + seed % 1500);
    settings.viewport.height = float(100 + seed / 1500 % 1000);
    settings.viewport.medium = seed % 9 == 0 ? Viewport::kPrint : Viewport::kScreen;
    StyleResolver resolver(tree, settings);
    resolver.AddSheet(&UserAgentStyleSheet());
    resolver.AddSheet(sheet.get(), seed % 3 == 0 ? &media : nullptr);
    const ComputedStyle* styles[kCount];
    StyleAll(resolver, styles);

    // The pointer moves onto the second link and its ancestors.
    if (resolver.HoverRestyleNeeded() != HoverRestyle::kNone) {
        // Goes up through rows 11, 9, 7, 2 and 0, ending at the root's -1.
        for (int i = 11; i >= 0; i = kPage[i].parent) {
            tree.states[i] |= kStateHover;
            resolver.HoverReachOf(FuzzTree::H(i));
        }
        StyleAll(resolver, styles);
    }
    Viewport next = settings.viewport;
    next.width = float(seed % 700);
    resolver.ViewportChangeMatters(next);
    resolver.TreeChanged();
    StyleAll(resolver, styles);
    return 0;
}
