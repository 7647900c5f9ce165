#pragma once

// The elements that give their content its look: each makes its content's
// style (childStyle) in geometry as a clone of its own style, then changes
// that copy. FONT clones only for a valid COLOR or SIZE, P and DIV only for
// an ALIGN.

#include "Engine/Layout/LI_DocElem.h"
#include "Engine/Layout/TagDocElem.h"

#include <vector>

class StyleDocElem : public TagDocElem {
public:
    using TagDocElem::TagDocElem;
    void geometry(DrawingSurface* surface) override;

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
VN_STYLE_DOC_ELEM(I_DocElem)            // I, EM, CITE: italic
VN_STYLE_DOC_ELEM(U_DocElem)            // U, INS: underline and the underscore face
VN_STYLE_DOC_ELEM(STRIKE_DocElem)       // S, STRIKE, DEL: the strike-through face
VN_STYLE_DOC_ELEM(MARK_DocElem)         // MARK: black text highlighted in yellow
VN_STYLE_DOC_ELEM(H1_DocElem)           // bold, 24 points; ALIGN
VN_STYLE_DOC_ELEM(H2_DocElem)           // bold, 18
VN_STYLE_DOC_ELEM(H3_DocElem)           // bold, 14
VN_STYLE_DOC_ELEM(H4_DocElem)           // bold, 12
VN_STYLE_DOC_ELEM(H5_DocElem)           // bold, 11
VN_STYLE_DOC_ELEM(H6_DocElem)           // bold, 10
VN_STYLE_DOC_ELEM(FIXED_DocElem)        // PRE, TT, CODE, KBD, SAMP, VAR: the fixed-width font
VN_STYLE_DOC_ELEM(SMALL_DocElem)        // a size smaller
VN_STYLE_DOC_ELEM(BIG_DocElem)          // a size larger
VN_STYLE_DOC_ELEM(SUB_DocElem)          // smaller, below the baseline
VN_STYLE_DOC_ELEM(SUP_DocElem)          // smaller, above the baseline
VN_STYLE_DOC_ELEM(BLOCKQUOTE_DocElem)   // BLOCKQUOTE: content indented
VN_STYLE_DOC_ELEM(DD_DocElem)           // DD: content indented
VN_STYLE_DOC_ELEM(CENTER_DocElem)       // content centred

#undef VN_STYLE_DOC_ELEM

// P and DIV: content aligned by ALIGN (center, right, left).
class BLOCK_DocElem : public TagDocElem {
public:
    using TagDocElem::TagDocElem;
    void geometry(DrawingSurface* surface) override;
};

class FONT_DocElem : public TagDocElem {
public:
    using TagDocElem::TagDocElem;
    void geometry(DrawingSurface* surface) override;
};

// UL and OL: the content's lines start a step further right, the same
// step at every level of nesting (twice the line height of the list's
// font); OL numbers its items from START (default 1) in the TYPE given (1,
// a, A, i, I), UL gives them the bullet of its TYPE (disc, circle, square)
// or of its level.
class LIST_DocElem : public TagDocElem {
public:
    using TagDocElem::TagDocElem;

    void geometry(DrawingSurface* surface) override;

    // Whether the items carry numbers rather than bullets.
    bool Ordered() const;
    // How many lists the list lies in (called by the tree builder as the
    // list arrives).
    void SetLevel(int lists) { level = lists; }
    // Counts li in (called by the tree builder as the items arrive).
    void AddItem(LI_DocElem* li);
    // The bullet of an item that names none.
    LI_DocElem::Bullet ItemBullet() const;
    // The width of the widest number of the items drawn in style.
    int MarkerWidth(DrawingSurface* surface, const Style* style);

private:
    void ReadAttributes();

    bool started = false;   // the first item read the list's attributes
    bool ordered = false;
    bool typedBullet = false;   // TYPE named a bullet
    LI_DocElem::Bullet bullet = LI_DocElem::Bullet::kDisc;
    char type = '1';
    int next = 1;
    int level = 0;
    std::vector<LI_DocElem*> items;   // not owned
    int markerWidth = -1;
};
