/*
 * Turns a short piece of markup into linked elements and computes styles for them. The
 * TestStyleTree constructor reads the text once, adding elements in document order under the one
 * currently open; the vector owns them, and parent, sibling and child links are plain pointers.
 * StyledTree hands the sheets to the resolver and then has Restyle walk that vector, relying on
 * parents coming before their children. After a test changes states, the stored styles stay as
 * they were until Restyle runs again.
 */
#include "tests/Engine/Style/StyleTestTree.h"

#include <cctype>

// Expects well-formed markup: each tag needs its ">" and each quoted value its closing quote. A
// closing tag closes whatever element is open; its name is not compared.
TestStyleTree::TestStyleTree(const char* markup)
{
    std::string s(markup);
    TestElement* open = nullptr;
    size_t i = 0;
    // Links a new element as the last child of the open one. The previous sibling has to be taken
    // before push_back, or the element would become its own. With nothing open, it gets neither
    // parent nor siblings.
    auto add = [&](std::unique_ptr<TestElement> e) {
        TestElement* p = e.get();
        p->parent = open;
        if (open != nullptr) {
            if (!open->children.empty()) {
                p->prev = open->children.back();
                p->prev->next = p;
            }
            open->children.push_back(p);
        }
        // Only the owning pointer moves, not the element, so p and the links already made stay
        // valid.
        elements.push_back(std::move(e));
        return p;
    };
    while (i < s.size()) {
        if (s[i] != '<') {
            // Blanks between tags do not count as text, so an element holding only blanks still
            // matches :empty.
            if (!std::isspace(static_cast<unsigned char>(s[i])) && open != nullptr)
                open->text = true;
            i++;
            continue;
        }
        i++;
        if (s[i] == '/') {
            i = s.find('>', i) + 1;
            open = open != nullptr ? open->parent : nullptr;
            continue;
        }
        auto e = std::make_unique<TestElement>();
        while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '-'))
            e->name += char(std::tolower(static_cast<unsigned char>(s[i++])));
        bool selfClosing = false;
        for (;;) {
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
                i++;
            if (s[i] == '>') {
                i++;
                break;
            }
            if (s[i] == '/') {
                selfClosing = true;
                i = s.find('>', i) + 1;
                break;
            }
            std::string name, value;
            // A name without "=" is stored with an empty value; if a name is repeated, the later
            // value replaces the earlier one.
            while (i < s.size() && s[i] != '=' && s[i] != '>' && s[i] != '/' &&
                !std::isspace(static_cast<unsigned char>(s[i])))
                name += char(std::tolower(static_cast<unsigned char>(s[i++])));
            if (s[i] == '=') {
                i++;
                if (s[i] == '\'' || s[i] == '"') {
                    char q = s[i++];
                    size_t end = s.find(q, i);
                    value = s.substr(i, end - i);
                    i = end + 1;
                } else {
                    // A bare value ends at "/>" but not at a single slash: "id=li1/>" gives li1,
                    // while "href=a/b" keeps its slash.
                    while (i < s.size() && s[i] != '>' && !std::isspace(static_cast<unsigned char>(s[i])) &&
                        s.compare(i, 2, "/>") != 0)
                        value += s[i++];
                }
            }
            e->attrs[name] = value;
        }
        TestElement* p = add(std::move(e));
        // A self-closed element never becomes the open one, so what follows is its sibling.
        if (!selfClosing)
            open = p;
    }
}

TestElement* TestStyleTree::ById(const std::string& id) const
{
    // If an ID occurs twice, the first element in document order is returned.
    for (const auto& e : elements) {
        auto it = e->attrs.find("id");
        if (it != e->attrs.end() && it->second == id)
            return e.get();
    }
    return nullptr;
}

std::string_view TestStyleTree::Attr(StyleNode e, const char* name) const
{
    // An absent attribute and an empty one both give an empty view here; Attribute tells them
    // apart by its return value.
    auto it = E(e)->attrs.find(name);
    return it == E(e)->attrs.end() ? std::string_view() : std::string_view(it->second);
}

bool TestStyleTree::Attribute(StyleNode e, std::string_view name, std::string_view* value) const
{
    auto it = E(e)->attrs.find(std::string(name));
    if (it == E(e)->attrs.end())
        return false;
    *value = it->second;
    return true;
}

// Adds the states that follow from the tree to those a test has set. A visited link does not get
// the link state as well.
uint32_t TestStyleTree::States(StyleNode e) const
{
    const TestElement* t = E(e);
    uint32_t s = t->states;
    if (t == Root())
        s |= kStateRoot;
    if (t->children.empty() && !t->text)
        s |= kStateEmpty;
    if (t->name == "a" && t->attrs.count("href") != 0 && (s & kStateVisited) == 0)
        s |= kStateLink;
    return s;
}

#include "Engine/Style/UserAgentSheet.h"

StyledTree::StyledTree(const char* markup, std::vector<const char*> authorSheets, bool userAgent,
    StyleSettings settings)
    : tree(markup), resolver(tree, settings)
{
    // Added ahead of the author sheets.
    if (userAgent)
        resolver.AddSheet(&UserAgentStyleSheet());
    for (const char* css : authorSheets) {
        sheets.push_back(StyleSheet::Parse(css, StyleOrigin::Author));
        // The resolver gets a bare pointer, so sheets keeps ownership. The sheet itself stays in
        // place when the vector grows.
        resolver.AddSheet(sheets.back().get());
    }
    Restyle();
}

void StyledTree::Restyle()
{
    styles.clear();
    for (const auto& e : tree.All()) {
        // The parent comes earlier in document order, so its style is already in the map.
        const ComputedStyle* parent = e->parent != nullptr ? styles[e->parent] : nullptr;
        styles[e.get()] = resolver.StyleFor(e.get(), parent);
    }
}

const ComputedStyle* StyledTree::Of(const std::string& id) const
{
    // An unknown ID looks up a null key, which Restyle never stores, so the result is null.
    auto it = styles.find(tree.ById(id));
    return it == styles.end() ? nullptr : it->second;
}
