// The style engine on the shapes the reader meets: a realistic sheet of
// 200 rules parsed and cascaded over the element tree of the 10 MB text
// page (about 150 000 elements), a :hover restyle on a pointer move, and a
// 10 MB sheet of 100 000 rules. Reports times (medians) and memory; the
// targets for the integration: the cascade of the page a few tens of
// milliseconds (the page reads in about 0.2 s and may cost at most 1.3
// times that with a 200-rule sheet), a hover restyle under 1 ms.
//
//   style_bench [--runs=N] [--no-large-sheet]

#include "bench/PageGenerator.h"
#include "Engine/Style/DeclarationBlock.h"
#include "Engine/Style/StyleResolver.h"
#include "Engine/Style/StyleSheet.h"
#include "Engine/Style/UserAgentSheet.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Reads the resident set from the "VmRSS:" line. The offset 6 skips that label, and atol passes
// over the blanks after it and stops at the unit. The result is 0 when the file can't be opened or
// has no such line.
long RssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// Takes its own copy, so the caller's samples keep their order. With an even count it gives the
// upper of the two middle values: {1, 2, 3, 4} picks index 2, which is 3. An empty list gives 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One element of the page. The links are raw pointers into BenchTree::nodes, so a node must not
// move once another points at it. hints is borrowed from the tree's fontHints map and stays null
// for elements without a colour hint.
struct Node {
    std::string name;
    std::string id;
    std::string classes;
    std::string href;
    Node* parent = nullptr;
    Node* prev = nullptr;
    Node* next = nullptr;
    Node* firstChild = nullptr;
    Node* lastChild = nullptr;
    bool text = false;
    uint32_t states = 0;
    const DeclarationBlock* hints = nullptr;
};

// The elements of a generated page, with classes and ids given to some so
// that a sheet has something to select: paragraphs, items, links, lists.
class BenchTree : public StyleTree {
public:
    // Builds the tree in one pass over the text, with open as the innermost element still waiting
    // for its end tag. Nodes are appended as their start tags are met, so a parent has a lower
    // index than its children; Cascade and the hover set-up in main depend on that order.
    explicit BenchTree(const std::string& html)
    {
        // The links are addresses of vector elements, so the page must not yield more elements
        // than are reserved here; a reallocation would leave parent, prev, next and the child
        // pointers aimed at freed memory.
        nodes.reserve(200000);
        Node* open = nullptr;
        std::map<std::string, int> counts;
        size_t i = 0;
        while (i < html.size()) {
            // Outside a tag, only the fact that the open element has text is kept, which States
            // needs to tell empty elements apart. Blanks and newlines don't count as text.
            if (html[i] != '<') {
                if (open != nullptr && html[i] != '\n' && html[i] != ' ')
                    open->text = true;
                i++;
                continue;
            }
            size_t end = html.find('>', i);
            if (end == std::string::npos)
                break;
            std::string tag = html.substr(i + 1, end - i - 1);
            i = end + 1;
            // An end tag closes one level whatever its name, so nesting comes out right for a page
            // that closes each element not listed in kVoid.
            if (!tag.empty() && tag[0] == '/') {
                if (open != nullptr)
                    open = open->parent;
                continue;
            }
            size_t nameEnd = tag.find_first_of(" \t");
            Node n;
            n.name = tag.substr(0, nameEnd);
            for (char& c : n.name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            // k is the zero-based count of this element name so far. It spreads classes and ids in
            // a fixed pattern, so each run has the same tree to match.
            int k = counts[n.name]++;
            if (n.name == "p") {
                // The first test wins: paragraph 28 divides by both 4 and 7 and gets "note",
                // paragraph 7 gets "lead intro", and paragraph 5 gets no class. Paragraph 100 is a
                // "note" and also has the id "p100".
                n.classes = k % 4 == 0 ? "note" : k % 7 == 0 ? "lead intro" : "";
                if (k % 100 == 0)
                    n.id = "p" + std::to_string(k);
            } else if (n.name == "li") {
                n.classes = "item";
            } else if (n.name == "a") {
                n.classes = k % 5 == 0 ? "ext" : "";
                n.href = "/page/" + std::to_string(k) + ".html";
                n.states = kStateLink;
            } else if (n.name == "ul" || n.name == "ol") {
                n.classes = k % 10 == 0 ? "nav list" : "list";
            } else if (n.name == "h2") {
                n.classes = "title";
            } else if (n.name == "font") {
                size_t color = tag.find("color=\"");
                if (color != std::string::npos) {
                    // Skips the 7 characters of color=" and takes the next 7, the length of a
                    // value such as #rrggbb.
                    std::string value = tag.substr(color + 7, 7);
                    // Elements with the same colour share one block, made at first use. The map
                    // owns the blocks through unique_ptr, so the pointer put in hints stays good
                    // as the map grows.
                    auto& block = fontHints[value];
                    if (block == nullptr) {
                        block = std::make_unique<DeclarationBlock>();
                        block->Add("color", value);
                    }
                    n.hints = block.get();
                }
            }
            nodes.push_back(n);
            // The links have to be set on the stored copy, since the local n goes away at the end
            // of this pass.
            Node* added = &nodes.back();
            added->parent = open;
            if (open != nullptr) {
                added->prev = open->lastChild;
                if (open->lastChild != nullptr)
                    open->lastChild->next = added;
                else
                    open->firstChild = added;
                open->lastChild = added;
            }
            static const char* const kVoid[] = {"br", "hr", "img", "input", "meta", "link"};
            bool isVoid = false;
            for (const char* v : kVoid)
                isVoid = isVoid || n.name == v;
            // Void elements have no end tag. Were one left open, what follows would become its
            // children and the next end tag would close the wrong element.
            if (!isVoid)
                open = added;
        }
        if (!nodes.empty())
            nodes[0].states |= kStateRoot;
    }

    std::vector<Node> nodes;   // document order; reserved, so pointers hold

    std::string_view LocalName(StyleNode e) const override { return N(e)->name; }
    std::string_view Id(StyleNode e) const override { return N(e)->id; }
    std::string_view ClassNames(StyleNode e) const override { return N(e)->classes; }
    // Offers href, class and id, and treats an empty string as an absent attribute. On false,
    // *value is left untouched. The views point into the node's strings, so they last as long as
    // the tree does.
    bool Attribute(StyleNode e, std::string_view name, std::string_view* value) const override
    {
        const Node* n = N(e);
        if (name == "href" && !n->href.empty()) {
            *value = n->href;
            return true;
        }
        if (name == "class" && !n->classes.empty()) {
            *value = n->classes;
            return true;
        }
        if (name == "id" && !n->id.empty()) {
            *value = n->id;
            return true;
        }
        return false;
    }
    StyleNode Parent(StyleNode e) const override { return N(e)->parent; }
    StyleNode PreviousSibling(StyleNode e) const override { return N(e)->prev; }
    StyleNode NextSibling(StyleNode e) const override { return N(e)->next; }
    uint32_t States(StyleNode e) const override
    {
        const Node* n = N(e);
        // Emptiness is worked out on each call, because a node's children and text arrive after
        // the node itself is stored. The other bits come from states, which the hover runs change
        // in place.
        return n->states | (n->firstChild == nullptr && !n->text ? uint32_t(kStateEmpty) : 0u);
    }
    const DeclarationBlock* Hints(StyleNode e) const override { return N(e)->hints; }

private:
    // A StyleNode handed to the resolver is the address of a Node in this tree, so the cast back
    // is valid for handles that came from here.
    static const Node* N(StyleNode e) { return static_cast<const Node*>(e); }
    std::map<std::string, std::unique_ptr<DeclarationBlock>> fontHints;
};

// A sheet of n rules, about 100 bytes each.
std::string LargeSheet(int n)
{
    std::string css;
    css.reserve(size_t(n) * 110);
    // Rule 57 reads ".c57 div > p.x7, #i57 a:hover { ... }": the class and id differ from rule to
    // rule, while the p.x classes repeat after 50. The longest rule is 101 bytes, so the 110
    // reserved for each is enough.
    for (int i = 0; i < n; i++)
        css += ".c" + std::to_string(i) + " div > p.x" + std::to_string(i % 50) + ", #i" + std::to_string(i) +
            " a:hover { color: #123456; margin: 1px 2px 3px 4px; font-weight: bold; }\n";
    return css;
}

struct CascadeResult {
    double ms;
    size_t made;
    size_t shared;
};

// Styles the whole tree with a fresh resolver, so no style is carried over from an earlier run.
// The time covers making the resolver, adding the sheets and styling each element, but not the
// allocation of the result array.
CascadeResult Cascade(BenchTree& tree, const std::vector<const StyleSheet*>& sheets, bool filter,
    std::vector<const ComputedStyle*>* out = nullptr)
{
    std::vector<const ComputedStyle*> styles(tree.nodes.size());
    auto start = Clock::now();
    StyleResolver resolver(tree, StyleSettings());
    resolver.SetAncestorFilter(filter);
    for (const StyleSheet* s : sheets)
        resolver.AddSheet(s);
    const Node* base = tree.nodes.data();
    for (size_t i = 0; i < tree.nodes.size(); i++) {
        const Node& n = tree.nodes[i];
        // Subtracting the base address turns the parent pointer into its index. Document order
        // means the parent's style is already filled in; the root passes null.
        const ComputedStyle* parent = n.parent != nullptr ? styles[size_t(n.parent - base)] : nullptr;
        styles[i] = resolver.StyleFor(&n, parent);
        // The ::after style of links is requested for its cost alone, and its result is dropped.
        if (n.name == "a")
            resolver.PseudoStyleFor(&n, PseudoElement::After, styles[i]);
    }
    auto end = Clock::now();
    if (out != nullptr)
        *out = styles;
    return CascadeResult{Ms(start, end), resolver.StylesMade(), resolver.StylesShared()};
}

}   // namespace

int main(int argc, char** argv)
{
    // Line buffering makes each result appear as soon as it is printed, also when the output goes
    // to a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int runs = 7;
    bool large = true;
    for (int i = 1; i < argc; i++) {
        // A value that isn't a number reads as 0 and is raised to 1, so there is at least one
        // sample.
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            runs = std::max(1, std::atoi(argv[i] + 7));
        else if (std::strcmp(argv[i], "--no-large-sheet") == 0)
            large = false;
    }

    std::string page = GenerateTextPage(10 * 1000 * 1000);
    BenchTree tree(page);
    std::printf("page: %zu bytes, %zu elements; a computed style is %zu bytes\n", page.size(), tree.nodes.size(),
        sizeof(ComputedStyle));
    const StyleSheet& ua = UserAgentStyleSheet();

    std::string css = GenerateRealisticSheet();
    std::vector<double> parse;
    std::unique_ptr<StyleSheet> sheet;
    // One parse is short, so it is sampled ten times as often as the cascades: 70 times by
    // default. The last sheet parsed is kept, and the variants and the hover resolver below borrow
    // it.
    for (int r = 0; r < runs * 10; r++) {
        auto a = Clock::now();
        sheet = StyleSheet::Parse(css, StyleOrigin::Author);
        parse.push_back(Ms(a, Clock::now()));
    }
    std::printf("realistic sheet: %zu bytes, %zu rules, parse %.3f ms\n", css.size(), sheet->rules.size(),
        Median(parse));

    struct Variant {
        const char* name;
        std::vector<const StyleSheet*> sheets;
        bool filter;
    } variants[] = {
        {"user agent sheet only", {&ua}, true},
        {"user agent + 200 rules", {&ua, sheet.get()}, true},
        {"user agent + 200 rules, no ancestor filter", {&ua, sheet.get()}, false},
    };
    for (const Variant& v : variants) {
        std::vector<double> times;
        CascadeResult last{};
        for (int r = 0; r < runs; r++) {
            last = Cascade(tree, v.sheets, v.filter);
            times.push_back(last.ms);
        }
        std::printf("cascade, %s: %.1f ms (%zu styles made, %zu requests shared one)\n", v.name, Median(times),
            last.made, last.shared);
    }

    // Pointer moves between links: each move restyles the elements whose
    // hover state changes (the link and its ancestors) and, where a style
    // changes, their descendants.
    {
        // One resolver serves the first styling and all the moves, since restyle compares the
        // pointers it returns with those stored earlier. This first styling isn't timed.
        StyleResolver resolver(tree, StyleSettings());
        resolver.AddSheet(&ua);
        resolver.AddSheet(sheet.get());
        std::vector<const ComputedStyle*> styles(tree.nodes.size());
        const Node* base = tree.nodes.data();
        for (size_t i = 0; i < tree.nodes.size(); i++) {
            const Node& n = tree.nodes[i];
            styles[i] = resolver.StyleFor(&n, n.parent != nullptr ? styles[size_t(n.parent - base)] : nullptr);
        }
        std::vector<Node*> links;
        for (Node& n : tree.nodes)
            if (n.name == "a")
                links.push_back(&n);
        // Asked once, after both sheets are added, because the answer depends on the rules the
        // resolver knows.
        HoverRestyle scope = resolver.HoverRestyleNeeded();
        std::vector<double> moves;
        Node* hovered = nullptr;
        size_t restyled = 0;
        // e, and its subtree while styles change (or all of it: forced).
        auto restyle = [&](Node* e, bool forced) {
            std::vector<Node*> stack{e};
            while (!stack.empty()) {
                Node* n = stack.back();
                stack.pop_back();
                size_t i = size_t(n - base);
                const ComputedStyle* parent = n->parent != nullptr ? styles[size_t(n->parent - base)] : nullptr;
                const ComputedStyle* s = resolver.StyleFor(n, parent);
                restyled++;
                bool changed = s != styles[i];
                styles[i] = s;
                if (changed || forced)
                    for (Node* c = n->lastChild; c != nullptr; c = c->prev)
                        stack.push_back(c);
            }
        };
        auto setChain = [&](Node* leaf, bool on) {
            std::vector<Node*> chain;
            for (Node* n = leaf; n != nullptr; n = n->parent)
                chain.push_back(n);
            // The whole chain is switched before anything is restyled, because a selector may test
            // the hover state of an ancestor as well as the element's own.
            for (Node* n : chain)
                n->states = on ? n->states | kStateHover : n->states & ~kStateHover;
            // Outermost first, so each restyle sees its parent's new style.
            for (size_t k = chain.size(); k-- > 0;) {
                Node* n = chain[k];
                // With any other scope the reach is 0, and then descendants are visited just where
                // an ancestor's style changed and siblings not at all.
                uint32_t reach = scope == HoverRestyle::kChangedElementsAround ? resolver.HoverReachOf(n) : 0;
                restyle(n, (reach & RuleSet::kReachDescendants) != 0);
                if ((reach & RuleSet::kReachLaterSiblings) != 0)
                    for (Node* s = n->next; s != nullptr; s = s->next)
                        restyle(s, true);
            }
        };
        for (size_t m = 0; m < 2000; m++) {
            // A fixed stride scatters the moves over the page in the same order on each run. The
            // page must hold at least one link for the remainder to be defined.
            Node* next = links[(m * 7919) % links.size()];
            auto a = Clock::now();
            // A move takes the hover off the old chain and then puts it on the new one, so
            // ancestors common to both links are restyled twice. The first move has no old chain.
            if (hovered != nullptr)
                setChain(hovered, false);
            setChain(next, true);
            moves.push_back(Ms(a, Clock::now()));
            hovered = next;
        }
        std::printf("hover move between links: %.4f ms median, %.4f ms worst, %.1f elements restyled a move\n",
            Median(moves), *std::max_element(moves.begin(), moves.end()), double(restyled) / 2000);
    }

    // The 10 MB sheet.
    if (large) {
        // This string hides the bool of the same name inside this block; the test of large further
        // down reads the bool again. It is built before the memory reading, so its own size isn't
        // counted as held by the sheet.
        std::string large = LargeSheet(100000);
        long before = RssKb();
        auto a = Clock::now();
        auto big = StyleSheet::Parse(large, StyleOrigin::Author);
        auto b = Clock::now();
        long after = RssKb();
        CascadeResult c = Cascade(tree, {&ua, big.get()}, true);
        std::printf("10 MB sheet: %zu bytes, %zu rules, parse %.0f ms, %ld MB held; cascade of the page with it %.0f ms\n",
            large.size(), big->rules.size(), Ms(a, b), (after - before) / 1024, c.ms);
    }
    // 100 000 rules that all apply to every paragraph: the match budget
    // stops them.
    if (large) {
        std::string same;
        for (int i = 0; i < 100000; i++)
            same += "p { color: #" + std::to_string(100000 + i) + " }\n";
        auto sheet2 = StyleSheet::Parse(same, StyleOrigin::Author);
        CascadeResult c = Cascade(tree, {&ua, sheet2.get()}, true);
        std::printf("100 000 rules on every paragraph: cascade %.0f ms\n", c.ms);
    }
    std::printf("resident memory at the end: %ld MB\n", RssKb() / 1024);
    return 0;
}
