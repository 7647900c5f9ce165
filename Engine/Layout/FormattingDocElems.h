#pragma once

// The elements that give their content its look: each makes its content's
// style (childStyle) in geometry as a clone of its own style, then changes
// that copy. FONT clones only for a valid COLOR.

#include "Engine/Layout/TagDocElem.h"

class StyleDocElem : public TagDocElem {
public:
    using TagDocElem::TagDocElem;
    void geometry(HTMLFrame* frame) override;

protected:
    // The change made to the fresh clone.
    virtual void Change(Style* s) = 0;
};

#define VN_STYLE_DOC_ELEM(Name)                 \
    class Name : public StyleDocElem {          \
    public:                                     \
        using StyleDocElem::StyleDocElem;       \
                                                \
    protected:                                  \
        void Change(Style* s) override;         \
    };

VN_STYLE_DOC_ELEM(B_DocElem)            // B, STRONG: bold
VN_STYLE_DOC_ELEM(I_DocElem)            // I, EM: italic
VN_STYLE_DOC_ELEM(U_DocElem)            // U: underline and the underscore face
VN_STYLE_DOC_ELEM(H1_DocElem)           // bold, 24 points
VN_STYLE_DOC_ELEM(H2_DocElem)           // bold, 18
VN_STYLE_DOC_ELEM(H3_DocElem)           // bold, 14
VN_STYLE_DOC_ELEM(H4_DocElem)           // bold, 12
VN_STYLE_DOC_ELEM(H5_DocElem)           // bold, 11
VN_STYLE_DOC_ELEM(H6_DocElem)           // bold, 10
VN_STYLE_DOC_ELEM(LIST_DocElem)         // UL, OL: content indented by 10
VN_STYLE_DOC_ELEM(FIXED_DocElem)        // CODE, VAR: an identical copy
VN_STYLE_DOC_ELEM(SMALL_DocElem)        // an identical copy
VN_STYLE_DOC_ELEM(BIG_DocElem)          // an identical copy
VN_STYLE_DOC_ELEM(BLOCKQUOTE_DocElem)   // BLOCKQUOTE, CITE: an identical copy

#undef VN_STYLE_DOC_ELEM

class FONT_DocElem : public TagDocElem {
public:
    using TagDocElem::TagDocElem;
    void geometry(HTMLFrame* frame) override;

    int size = 11;   // read from nothing yet; kept for the size attribute
};
