#pragma once

// A small element tree for the style engine's tests, written as markup:
// "<body><p id=a class='x y'>text</p><ul><li/><li></li></ul></body>".
// Attributes take quoted or bare values; text only makes its element not
// empty; "<x/>" closes at once. The first element is the root.

#include "Engine/Style/DeclarationBlock.h"
#include "Engine/Style/StyleTree.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct TestElement {
    std::string name;
    std::map<std::string, std::string> attrs;
    TestElement* parent = nullptr;
    TestElement* prev = nullptr;
    TestElement* next = nullptr;
    std::vector<TestElement*> children;
    bool text = false;
    uint32_t states = 0;
    const DeclarationBlock* hints = nullptr;
};

class TestStyleTree : public StyleTree {
public:
    explicit TestStyleTree(const char* markup);

    // The element whose ID is id (null when none).
    TestElement* ById(const std::string& id) const;
    // Every element in document order.
    const std::vector<std::unique_ptr<TestElement>>& All() const { return elements; }
    TestElement* Root() const { return elements.empty() ? nullptr : elements[0].get(); }

    std::string_view LocalName(StyleNode e) const override { return E(e)->name; }
    std::string_view Id(StyleNode e) const override { return Attr(e, "id"); }
    std::string_view ClassNames(StyleNode e) const override { return Attr(e, "class"); }
    bool Attribute(StyleNode e, std::string_view name, std::string_view* value) const override;
    StyleNode Parent(StyleNode e) const override { return E(e)->parent; }
    StyleNode PreviousSibling(StyleNode e) const override { return E(e)->prev; }
    StyleNode NextSibling(StyleNode e) const override { return E(e)->next; }
    uint32_t States(StyleNode e) const override;
    std::string_view StyleAttribute(StyleNode e) const override { return Attr(e, "style"); }
    const DeclarationBlock* Hints(StyleNode e) const override { return E(e)->hints; }

private:
    static const TestElement* E(StyleNode e) { return static_cast<const TestElement*>(e); }
    std::string_view Attr(StyleNode e, const char* name) const;

    std::vector<std::unique_ptr<TestElement>> elements;
};

#include "Engine/Style/StyleResolver.h"
#include "Engine/Style/StyleSheet.h"

// A tree with author sheets (and optionally the user agent's), styled in
// document order.
struct StyledTree {
    StyledTree(const char* markup, std::vector<const char*> authorSheets, bool userAgent = false,
        StyleSettings settings = StyleSettings());

    // The style of the element whose ID is id.
    const ComputedStyle* Of(const std::string& id) const;
    void Restyle();

    TestStyleTree tree;
    std::vector<std::unique_ptr<StyleSheet>> sheets;
    StyleResolver resolver;
    std::map<const TestElement*, const ComputedStyle*> styles;
};
