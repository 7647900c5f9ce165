#pragma once

// The elements whose content is not laid out: TITLE (its words become the
// page title), STYLE (style sheets are not interpreted), NOSCRIPT (shown
// only while scripts are off) and TEMPLATE (markup kept for scripts, never
// shown). In RelationSet, before the walker reaches
// the content, the chain of children becomes the element's hidden chain
// (Hides) and firstChild becomes null; hidden elements are never laid out
// or drawn and stay owned by the formatter.

#include "Engine/Layout/TagDocElem.h"

class HidingDocElem : public TagDocElem {
public:
    using TagDocElem::TagDocElem;
    DocElem* Hides() const override { return hidden; }

    DocElem* hidden = nullptr;   // not owned

protected:
    void HideChildren();
};

class TITLE_DocElem : public HidingDocElem {
public:
    static constexpr int kTitleSize = 500;   // bytes, with the terminating NUL

    using HidingDocElem::HidingDocElem;
    // Collects the words of the hidden text runs into title, each followed
    // by one space, converted to UTF-8 and without control bytes; words
    // past the buffer are dropped, cut at a whole character. The frame's
    // document title then points here (valid while this element lives).
    void RelationSet(DrawingSurface* surface, Document* document) override;

    char title[kTitleSize] = {};
};

class STYLE_DocElem : public HidingDocElem {
public:
    using HidingDocElem::HidingDocElem;
    void RelationSet(DrawingSurface* surface, Document* document) override;
};

class NOSCRIPT_DocElem : public HidingDocElem {
public:
    using HidingDocElem::HidingDocElem;
    void RelationSet(DrawingSurface* surface, Document* document) override;
};

class TEMPLATE_DocElem : public HidingDocElem {
public:
    using HidingDocElem::HidingDocElem;
    void RelationSet(DrawingSurface* surface, Document* document) override;
};
