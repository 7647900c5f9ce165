#pragma once

// StyleTree: the document as the style engine reads it. Elements are
// opaque handles (StyleNode) that the tree gives meaning to, so any element
// tree maps onto it without an object per element: the reader's tag
// elements are handles as they are. Only elements are seen: text, comments
// and closing tags are not siblings here. The engine calls these while it
// matches and cascades, on the caller's thread.

#include <cstdint>
#include <string_view>

class DeclarationBlock;

using StyleNode = const void*;   // null: no element

// What an element is in now; the tree reports them, the engine never
// changes them.
enum NodeState : uint32_t {
    kStateLink = 1 << 0,       // a link not yet visited
    kStateVisited = 1 << 1,    // a visited link
    kStateHover = 1 << 2,      // under the pointer, or an ancestor of what is
    kStateFocus = 1 << 3,
    kStateActive = 1 << 4,
    kStateChecked = 1 << 5,    // a checked box or button, a selected option
    kStateDisabled = 1 << 6,   // a form control that is disabled
    kStateEnabled = 1 << 7,    // a form control that is not
    kStateRoot = 1 << 8,       // the document's root element
    kStateEmpty = 1 << 9,      // no children at all, not even text
    kStateTarget = 1 << 10,    // the element the location's fragment names
};

class StyleTree {
public:
    virtual ~StyleTree() = default;

    // The element's name in lower case ("p", "td", "my-widget").
    virtual std::string_view LocalName(StyleNode e) const = 0;
    // The ID attribute's value; empty without one.
    virtual std::string_view Id(StyleNode e) const = 0;
    // The CLASS attribute's value as written; empty without one.
    virtual std::string_view ClassNames(StyleNode e) const = 0;
    // The value of the attribute named lowerName; false when absent.
    virtual bool Attribute(StyleNode e, std::string_view lowerName, std::string_view* value) const = 0;
    virtual StyleNode Parent(StyleNode e) const = 0;
    virtual StyleNode PreviousSibling(StyleNode e) const = 0;   // the previous element sibling
    virtual StyleNode NextSibling(StyleNode e) const = 0;
    virtual uint32_t States(StyleNode e) const = 0;   // NodeState bits
    // The STYLE attribute's text; empty without one.
    virtual std::string_view StyleAttribute(StyleNode) const { return {}; }
    // The element's presentational hints (its design attributes as
    // declarations), or null. They are compared by address when styles are
    // shared: equal hints should be one block.
    virtual const DeclarationBlock* Hints(StyleNode) const { return nullptr; }
};
