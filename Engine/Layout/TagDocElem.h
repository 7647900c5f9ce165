#pragma once

// TagDocElem: the element of one tag, opening or closing. It owns its tag,
// its attribute list and the content style it created (childStyle). Its
// placement adds the tag table's line breaks around the flow placement.

#include "Engine/Layout/DocElem.h"

class BlockBox;
class ComputedStyle;

class TagDocElem : public DocElem {
public:
    // Takes tag and attrs over.
    TagDocElem(Tag* tag, TagAttr* attrs);
    ~TagDocElem() override;

    Style* ChildrenStyle() const override;
    void dynamicGeometry(DrawingSurface* surface) override;
    void draw(DrawingSurface* surface, bool refresh) override;
    const char* toString() const override;
    bool close(const Tag* closing, DocElem* closer) override;
    void ClosingParent(DocElem* opener) override;
    void place() override;
    bool IsClosingTag() const override;
    TagDocElem* AsTagDocElem() override { return this; }
    void Inclosed(DocElem* parent) override;
    void Relink(DocElem* s, bool first) override;
    DocElem* Parent() const override { return parent; }
    // Content hidden by the page's styles (display: none) is walked no more.
    DocElem* Hides() const override { return styleHidden; }
    // The chain of children becomes the content hidden by the page's
    // styles; false when there are none.
    bool HideContent();

    // childStyle = a clone of style owned by this element, replacing an
    // earlier one it owned.
    Style* CloneChildStyle();

    // Where the line an opening tag starts begins, from the band's left
    // edge: its content's indentation.
    virtual short StartIndent() const;

    // The page's styles lay the content out in a box of its own (made
    // once, before the content's RelationSet); the element's band becomes
    // the box's.
    void MakeBox();
    // The flow placement, for the styled layout.
    void PlaceOnLine(int fit) { PlaceInFlow(fit); }
    // An element sized by itself takes the size the page's styles give it
    // in a band bandWidth pixels wide (before it is placed there).
    virtual void StyledSize(int bandWidth) { (void)bandWidth; }

    DocRef<Tag> tag;                 // owned unless a shared tag (Tag::Known)
    DocRef<Style> childStyle;        // owned when childStyle->tId == id
    DocRef<TagAttr> attrs;           // owned
    // The element's computed style when the page's style sheets are used
    // (not owned: the page's PageStyles), else null.
    const ComputedStyle* computed = nullptr;
    DocRef<BlockBox> box;            // owned; see MakeBox

protected:
    Constraint* OwnBand() const override;

private:
    DocRef<DocElem> parent;          // not owned
    DocRef<DocElem> styleHidden;     // not owned
};
