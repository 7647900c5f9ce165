/*
 * Positions styled elements in their bands and paints their backgrounds and borders. Place handles
 * one tag at a time: PlaceOpening picks a role from the computed style and sets position and
 * width, and PlaceClosing, run for the closing tag, picks the role again, works out the height and
 * moves the parent's pen on. An element with a box lays its content out in a band of its own,
 * opened by StartBand and finished by EndBand; others work on the band they stand in. Pen, pending
 * margins and floats are shared through Constraint and its BandFlow. The drawing functions read
 * the finished rectangles, so they come after placement.
 */
#include "Engine/Layout/BoxLayout.h"

#include "Engine/Html/TagInfo.h"
#include "Engine/Layout/DocElemStack.h"
#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Layout/LI_DocElem.h"
#include "Engine/Layout/StrDocElem.h"
#include "Engine/Layout/Style.h"
#include "Engine/Layout/TagDocElem.h"
#include "Engine/Style/ComputedStyle.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// What an element does in its band.
enum class Role : uint8_t {
    kNone,         // takes no room (hidden, a table's own part)
    kInline,       // stays on the line; its edges move the pen
    kAtomic,       // placed on the line as one piece
    kBreak,        // ends the line (BR)
    kBlock,        // a block sharing its parent's band
    kBox,          // a block with a band of its own
    kFloat,        // a floated box
    kFloatAtomic,  // a floated picture or field
    kAbsolute,     // a box placed out of the flow
    kInlineBox,    // a box of its own on the line (inline-block)
};

// Tags are recognised by comparing TagInfo pointers with these. The order of parts matters in one
// place: PlaceClosing takes parts[0] to be TABLE.
struct Known {
    const TagInfo* br = TagInfo::Find("BR");
    const TagInfo* body = TagInfo::Find("BODY");
    const TagInfo* html = TagInfo::Find("HTML");
    const TagInfo* parts[10] = {TagInfo::Find("TABLE"), TagInfo::Find("TR"), TagInfo::Find("TD"), TagInfo::Find("TH"),
        TagInfo::Find("THEAD"), TagInfo::Find("TBODY"), TagInfo::Find("TFOOT"), TagInfo::Find("CAPTION"),
        TagInfo::Find("COL"), TagInfo::Find("COLGROUP")};
};

const Known& K()
{
    // A local static runs the lookups on the first call rather than during static initialization,
    // and later calls reuse them.
    static const Known known;
    return known;
}

const TagInfo* InfoOf(const TagDocElem* e) { return e->tag != nullptr ? e->tag->info : nullptr; }

int Px(float v)
{
    // NaN is the one value that differs from itself; it becomes 0. The clamp keeps the result well
    // inside int, and lround takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
    if (!(v == v))
        return 0;
    return int(std::lround(std::clamp(v, -1e7f, 1e7f)));
}

// A fixed length against reference; auto and none give fallback.
int LengthOr(const Length& l, int reference, int fallback)
{
    return l.IsFixed() ? Px(l.Resolve(float(reference))) : fallback;
}

// A height: percentages of a height layout does not know count as auto.
bool FixedHeight(const Length& l) { return l.IsFixed() && l.percent == 0; }

// Row and row-reverse are treated alike. A column container gives false, so its children keep the
// roles their own style gives them.
bool IsFlexRow(const ComputedStyle& cs)
{
    return (cs.display == Display::Flex || cs.display == Display::InlineFlex)
        && (cs.flexDirection == FlexDirection::Row || cs.flexDirection == FlexDirection::RowReverse);
}

// Whether a box holds its own floats. A root grows to contain them and keeps its content's margins
// inside; another box shares the parent's floats and may let margins pass through its edges. For a
// kBox element PlaceOpening and PlaceClosing both ask, and they rely on getting the same answer.
bool IsBfcRoot(const ComputedStyle& cs)
{
    return cs.floating != Float::None || cs.position == Position::Absolute || cs.overflowX != Overflow::Visible
        || cs.overflowY != Overflow::Visible || cs.display == Display::FlowRoot || cs.display == Display::InlineBlock
        || cs.display == Display::InlineFlex || cs.display == Display::InlineGrid || cs.display == Display::InlineTable
        || cs.display == Display::Flex || cs.display == Display::Grid;
}

// NeedsBox gives a positioned block a box for this reason alone, so that ContainingBlockOf can
// find it on its way up.
bool Positioned(const ComputedStyle& cs) { return cs.position == Position::Absolute || cs.position == Position::Relative; }

// An absolute element without an inset is not taken out of the flow: RoleOf goes on to choose a
// role as if it had no position.
bool HasInsets(const ComputedStyle& cs)
{
    for (const Length& l : cs.inset)
        if (!l.IsAuto())
            return true;
    return false;
}

// The containing block's width for a box in band c.
int ContainingWidth(const Constraint* c)
{
    const BandFlow* f = c->flow;
    // Taken from the box edges, not from c->left and c->right, which floats may have shortened.
    // Both edges are inclusive, hence the 1: 0 to 599 is 600 wide.
    return std::max(0, f->boxRight - f->boxLeft + 1);
}

// The order of the tests decides. A box is looked at before the display value, because its band
// has to be opened and closed whatever the display; floated pictures come before block-level ones,
// or a floated picture with a block display would be placed as a block. PlaceClosing calls this
// again, so box and computed must not change between an element's two tags.
Role RoleOf(const TagDocElem* e, const ComputedStyle& cs)
{
    bool item = BoxLayout::IsFlexItem(e);
    const TagInfo* info = InfoOf(e);
    if (info != nullptr && info == K().br)
        return Role::kBreak;
    if (cs.display == Display::None || BoxLayout::IsTablePart(e))
        return Role::kNone;
    if (e->box != nullptr) {
        if (cs.position == Position::Absolute && HasInsets(cs))
            return Role::kAbsolute;
        if (cs.floating != Float::None || item)
            return Role::kFloat;
        return cs.IsBlockLevel() ? Role::kBox : Role::kInlineBox;
    }
    if (e->IsAtomic() && (cs.floating != Float::None || item))
        return Role::kFloatAtomic;
    if (cs.IsBlockLevel())
        return Role::kBlock;
    return e->IsAtomic() ? Role::kAtomic : Role::kInline;
}

// The element takes no room at the pen.
void Zero(TagDocElem* e, Constraint* c)
{
    e->x = c->x;
    e->y = c->y;
    // An atomic element keeps the size it already has; the others may hold one from an earlier
    // pass.
    if (!e->IsAtomic()) {
        e->w = 0;
        e->h = 0;
    }
}

// A block's start in c: the line ends, floats are cleared, the top margin
// collapses with those before.
void BlockStart(Constraint* c, const ComputedStyle& cs, const BoxEdges& edges)
{
    // The order counts: the block must start below the open line, and clearing has to precede the
    // margin. A clear that moves the pen ends the collapsing, so the top margin then counts in
    // full below the floats.
    BandLayout::EndLine(c);
    BandLayout::Clear(c, cs.clear);
    int top = edges.margin[kSideTop];
    BandLayout::AddMargin(c, top);
}

// The first line of a block's content starts text-indent further in.
void IndentFirstLine(Constraint* band, const ComputedStyle& cs)
{
    int indent = LengthOr(cs.textIndent, band->right - band->left + 1, 0);
    // A line that already holds pieces has begun, and moving the pen would leave a hole in it.
    if (indent != 0 && band->lineFirst == nullptr)
        band->x += indent;
}

void PlaceMarker(TagDocElem* e, Constraint* band)
{
    // MarksItem is what makes the cast valid, so it has to be tested first.
    auto* li = e->MarksItem() ? static_cast<LI_DocElem*>(e) : nullptr;
    if (li == nullptr || !li->HasMarker() || e->computed == nullptr)
        return;
    if (e->computed->listStylePosition == ListStylePosition::Inside) {
        // An inside marker is part of the line: the pen moves past it, and the line is made at
        // least as high as the marker.
        li->markerX = band->x;
        li->markerY = band->y;
        band->x += li->markerW;
        band->lineHeight = std::max(band->lineHeight, int(li->markerH));
        return;
    }
    // In the item's left margin, level with its first line.
    li->markerX = band->left - li->markerW;
    li->markerY = band->y;
    // The flow keeps a pointer to the marker's row, so that AddMargin can move the marker along
    // with the first line. ContentPlaced drops the pointer once the line has its place.
    band->flow->markerY = &li->markerY;
}

// The widths a box takes in its containing block: border box x (from the
// containing block's left edge) and width.
void HorizontalPlace(const ComputedStyle& cs, BoxEdges& edges, int cbWidth, int shrinkWidth, int* x, int* w)
{
    // The content width comes from a fixed width, else from shrinkWidth when that is not negative,
    // else from what the container leaves. With cbWidth 600, inner 22 and a width of 300 the box
    // is 322 wide; two auto margins then share 278, so x is 139.
    int inner = edges.InnerLeft() + edges.InnerRight();
    int avail = cbWidth - edges.margin[kSideLeft] - edges.margin[kSideRight];
    int content;
    if (cs.width.IsFixed()) {
        content = Px(cs.width.Resolve(float(cbWidth)));
        // Under border-box the given width already includes padding and border: 300 with inner 22
        // leaves 278 for the content, and adding inner below makes the box 300 again.
        if (cs.boxSizing == BoxSizing::BorderBox)
            content -= inner;
    } else if (shrinkWidth >= 0) {
        content = shrinkWidth;
    } else {
        content = avail - inner;
    }
    if (cs.maxWidth.IsFixed()) {
        int most = Px(cs.maxWidth.Resolve(float(cbWidth)));
        if (cs.boxSizing == BoxSizing::BorderBox)
            most -= inner;
        content = std::min(content, most);
    }
    // Applied after the maximum, so the minimum wins when the two conflict: a maximum of 200 and a
    // minimum of 300 give 300.
    if (cs.minWidth.IsFixed()) {
        int least = Px(cs.minWidth.Resolve(float(cbWidth)));
        if (cs.boxSizing == BoxSizing::BorderBox)
            least -= inner;
        content = std::max(content, least);
    }
    content = std::max(content, 0);
    int box = content + inner;
    // Auto margins take what the box leaves of its containing block.
    int left = edges.margin[kSideLeft];
    // Auto margins stand at 0 in edges.margin up to here, so they do not reduce what is free. When
    // nothing is free the left one stays 0 and the box may reach past the right edge.
    int free = cbWidth - box - edges.margin[kSideLeft] - edges.margin[kSideRight];
    bool autoLeft = edges.marginAuto[kSideLeft];
    bool autoRight = edges.marginAuto[kSideRight];
    if (free > 0 && autoLeft && autoRight)
        left = free / 2;
    else if (free > 0 && autoLeft)
        left = free;
    // The resolved margins are written back into edges, because callers read them after this call
    // to get the width of the margin box.
    if (autoLeft)
        edges.margin[kSideLeft] = left;
    if (autoRight)
        edges.margin[kSideRight] = std::max(0, cbWidth - box - left);
    *x = left;
    *w = box;
}

// The shrink-to-fit content width of e within avail pixels.
int ShrinkWidth(TagDocElem* e, int avail)
{
    int narrowest = 0;
    int preferred = 0;
    BoxLayout::ContentWidths(e, &narrowest, &preferred);
    // The available width, but no less than the widest unbreakable piece and no more than the
    // content asks for. With narrowest 80 and preferred 300, avail 200 gives 200, avail 50 gives
    // 80 and avail 500 gives 300.
    return std::max(0, std::min(std::max(narrowest, avail), preferred));
}

// Starts the band of e's box: x, y and w of the box are set.
void StartBand(TagDocElem* e, Constraint* parent, const BoxEdges& edges, bool root)
{
    BlockBox* box = e->box;
    Constraint* band = &box->band;
    int left = e->x + edges.InnerLeft();
    int right = e->x + e->w - edges.InnerRight() - 1;
    // Edges are inclusive, so right = left - 1 is a band of width 0. Padding wider than the box
    // would otherwise give a negative width.
    if (right < left - 1)
        right = left - 1;
    band->Reset(left, right);
    box->flow.Begin(parent->flow, root);
    band->x = left;
    band->y = e->y + edges.InnerTop();
    // A box without a top edge lets its first child's margin pass: the
    // margins collapse, and the box starts where its content does.
    if (!root && edges.InnerTop() == 0 && parent->flow->atMargin) {
        // The parent's pending margins count as already spent in this band. With 16 pending, a
        // first child's margin of 20 moves the pen by 4, and AddMargin moves e by the same 4
        // through collapseThrough.
        box->flow.marginPos = parent->flow->marginPos;
        box->flow.marginNeg = parent->flow->marginNeg;
        box->flow.collapseThrough = e;
    }
    BandLayout::FitLine(band);
    band->x = band->left;
}

// The height of e's box from its band's content, its height properties and
// (for a root of floats) its floats; carries the margins that pass out of
// its bottom.
int EndBand(TagDocElem* e, const ComputedStyle& cs, const BoxEdges& edges, bool root, int* carryPos, int* carryNeg)
{
    // The last line has to be ended first, or its height would be missing from band->y.
    Constraint* band = &e->box->band;
    BandLayout::EndLine(band);
    BandFlow& flow = e->box->flow;
    int contentTop = e->y + edges.InnerTop();
    int bottom = band->y;
    *carryPos = 0;
    *carryNeg = 0;
    bool autoHeight = !FixedHeight(cs.height);
    // Still set, collapseThrough says that no content was placed, and the pen may have been moved
    // by margins alone; the content height is then 0.
    if (flow.collapseThrough == e) {
        bottom = contentTop;
    } else if (!root && edges.InnerBottom() == 0 && autoHeight && flow.atMargin) {
        // The last child's bottom margin leaves the box instead of adding to its height. If the
        // content ends at row 200 with a margin of 16, the pen is at 216: bottom becomes 200 and
        // 16 is carried out. A bottom edge, a fixed height or a root keeps the margin inside.
        bottom -= flow.marginPos + flow.marginNeg;
        *carryPos = flow.marginPos;
        *carryNeg = flow.marginNeg;
    }
    // Floats do not move the pen, so without this step a root with nothing but floats in it would
    // end with no content height.
    if (root && flow.floats != nullptr && !flow.floats->Empty())
        bottom = std::max(bottom, flow.floats->Bottom());
    int content = std::max(0, bottom - contentTop);
    int inner = edges.InnerTop() + edges.InnerBottom();
    bool borderBox = cs.boxSizing == BoxSizing::BorderBox;
    if (!autoHeight) {
        // FixedHeight has ruled out percentages, so the reference of 0 does not affect the result.
        content = Px(cs.height.Resolve(0));
        if (borderBox)
            content -= inner;
    }
    if (FixedHeight(cs.maxHeight)) {
        int most = Px(cs.maxHeight.Resolve(0)) - (borderBox ? inner : 0);
        content = std::min(content, most);
    }
    // Comes after the maximum so that the minimum wins, as with the widths.
    if (FixedHeight(cs.minHeight)) {
        int least = Px(cs.minHeight.Resolve(0)) - (borderBox ? inner : 0);
        content = std::max(content, least);
    }
    return std::max(0, content) + inner;
}

// What follows a block in its parent's band starts below its box.
void AfterBox(TagDocElem* e, Constraint* c, int carryPos, int carryNeg, int marginBottom, bool empty)
{
    // The box's own bottom margin collapses with those carried out of it: 16 carried and 10 of its
    // own give 16, not 26.
    int pos = std::max(carryPos, std::max(marginBottom, 0));
    int neg = std::min(carryNeg, std::min(marginBottom, 0));
    c->x = c->left;
    c->lineHeight = 0;
    c->lineFirst = c->lineLast = nullptr;
    // An empty box leaves the pen and the pending margins as they are, so the margins above and
    // below it collapse into one. Otherwise ContentPlaced closes the margins above, and the bottom
    // margin counts in full from the box's lower edge.
    if (!empty) {
        c->y = e->y + e->h;
        c->flow->ContentPlaced();
    }
    BandLayout::AddMargin(c, pos, neg);
    BandLayout::FitLine(c);
}

// What the page must hold of e's box, and of its content unless the box
// clips it.
void NoteExtent(TagDocElem* e, Constraint* c)
{
    // Extents travel outwards as boxes close: the box's own flow is folded into the flow around
    // it. A flow without content still has INT_MIN in both fields, which the max ignores.
    BandFlow* f = c->flow;
    f->extentRight = std::max(f->extentRight, e->x + e->w - 1);
    f->extentBottom = std::max(f->extentBottom, e->y + e->h);
    const ComputedStyle* cs = e->computed;
    if (e->box != nullptr && cs != nullptr && cs->overflowX == Overflow::Visible) {
        f->extentRight = std::max(f->extentRight, e->box->flow.extentRight);
        f->extentBottom = std::max(f->extentBottom, e->box->flow.extentBottom);
    }
}

// Where a float of margin-box width fits in c at or below top: its left
// column and top row.
void FloatSpot(Constraint* c, bool onRight, int width, int* left, int* top)
{
    const FloatContext* floats = c->flow->Floats();
    int y = *top;
    int l = c->flow->boxLeft;
    int r = c->flow->boxRight;
    // Steps down from one float's end to the next until the width fits or no float narrows the
    // row; the second test lets a float wider than the band be placed at all. In a band 0 to 599
    // with a left float on 0 to 399 ending at row 120, a float 300 wide goes down to row 120.
    for (int steps = 0; floats != nullptr && steps < int(FloatContext::kMaxFloats); steps++) {
        l = c->flow->boxLeft;
        r = c->flow->boxRight;
        floats->Edges(y, &l, &r);
        if (width <= r - l + 1 || (l == c->flow->boxLeft && r == c->flow->boxRight))
            break;
        int next = floats->NextBottom(y);
        if (next <= y)
            break;
        y = next;
    }
    *top = y;
    *left = onRight ? r - width + 1 : l;
}

void AddFloat(TagDocElem* e, Constraint* c, const BoxEdges& edges, bool onRight)
{
    BandFlow* f = c->flow;
    if (f->bfc == nullptr)
        return;
    // Needs the final position and size, since the area is stored by value. The right column is
    // inclusive and the bottom row is not: x 100 and w 50 without margins give 100 to 149.
    FloatArea area{e->x - edges.margin[kSideLeft], e->y - edges.margin[kSideTop],
        e->x + e->w - 1 + edges.margin[kSideRight], e->y + e->h + edges.margin[kSideBottom], onRight};
    f->bfc->OwnFloats().Add(area);
    // The line at the pen may now be beside this float, so its edges are taken again at once.
    BandLayout::FitLine(c);
}

// The top of a float placed now: the current line's, when it is empty,
// else the next line's.
int FloatTop(Constraint* c, const ComputedStyle& cs)
{
    // Pieces already on the line stay where they are; the float goes below them. Clearing can push
    // the top further down but not up.
    int top = c->lineFirst != nullptr ? c->y + c->lineHeight : c->y;
    if (cs.clear != Clear::None && c->flow->Floats() != nullptr)
        top = c->flow->Floats()->ClearedY(cs.clear, top);
    return top;
}

// The padding box of the nearest positioned box around band c, or the
// page's first screen.
void ContainingBlockOf(Constraint* c, int* x, int* y, int* w, int* h)
{
    // Climbs from band to band through the element that owns each one. An owner standing in its
    // own band ends the climb, and the depth limit bounds it in any case.
    for (int depth = 0; c != nullptr && depth < 10000; depth++) {
        DocElem* owner = c->owner;
        TagDocElem* t = owner != nullptr ? owner->AsTagDocElem() : nullptr;
        if (t != nullptr && t->box != nullptr && t->computed != nullptr && Positioned(*t->computed)
            && c == &t->box->band) {
            // Only the borders are used, and they do not depend on the width passed in.
            BoxEdges edges = BoxLayout::EdgesOf(*t->computed, t->w);
            *x = t->x + edges.border[kSideLeft];
            *y = t->y + edges.border[kSideTop];
            *w = t->w - edges.border[kSideLeft] - edges.border[kSideRight];
            *h = std::max(0, t->h - edges.border[kSideTop] - edges.border[kSideBottom]);
            return;
        }
        if (owner == nullptr || owner->constraint == c)
            break;
        c = owner->constraint;
    }
    *x = 0;
    *y = 0;
    *w = c != nullptr && c->flow != nullptr ? c->flow->boxRight - c->flow->boxLeft + 1 : 0;
    *h = 0;
}

// Sets the position and, for most roles, the width of an opening tag. Where content follows in the
// element's own band or a shared one, the height stays 0 until PlaceClosing, so nothing here may
// depend on e's final height.
void PlaceOpening(TagDocElem* e, Constraint* c, const ComputedStyle& cs)
{
    int cbWidth = ContainingWidth(c);
    switch (RoleOf(e, cs)) {
    case Role::kNone:
        Zero(e, c);
        return;
    case Role::kInline: {
        BoxEdges edges = BoxLayout::EdgesOf(cs, cbWidth);
        // The opening tag stands for the left edges and the closing tag for the right ones, so the
        // text between them moves over by the left edges alone.
        e->w = std::max(0, edges.Left());
        e->h = 0;
        // A break helps only when something is already on the line; on an empty line it would just
        // leave a blank one.
        if (e->w > 0 && c->lineFirst != nullptr && c->x + e->w - 1 > c->right)
            c->BreakLine(c->left, 0);
        e->x = c->x;
        e->y = c->y;
        c->x += e->w;
        return;
    }
    case Role::kAtomic:
        // The size must be known before the float test, which asks whether e->w fits beside the
        // floats.
        e->StyledSize(c->flow->boxRight - c->flow->boxLeft + 1);
        BandLayout::DropBelowFloats(c, e->w);
        e->PlaceOnLine(e->w);
        return;
    case Role::kBreak:
        e->x = c->x;
        e->y = c->y;
        // On an empty line the BR gives the line its own height, so a second BR in a row leaves a
        // blank line.
        if (c->lineFirst == nullptr)
            c->lineHeight = std::max(c->lineHeight, e->h);
        c->BreakLine(c->left, 0);
        return;
    // No closing tag will finish this element, so unlike kFloat its area is added to the floats
    // here, with its size already known.
    case Role::kFloatAtomic: {
        e->StyledSize(cbWidth);
        BoxEdges edges = BoxLayout::EdgesOf(cs, cbWidth);
        bool onRight = cs.floating == Float::Right && !BoxLayout::IsFlexItem(e);
        int width = e->w + edges.margin[kSideLeft] + edges.margin[kSideRight];
        int left = 0;
        int top = FloatTop(c, cs);
        FloatSpot(c, onRight, width, &left, &top);
        e->x = left + edges.margin[kSideLeft];
        e->y = top + edges.margin[kSideTop];
        AddFloat(e, c, edges, onRight);
        NoteExtent(e, c);
        return;
    }
    case Role::kBlock: {
        BoxEdges edges = BoxLayout::EdgesOf(cs, cbWidth);
        BlockStart(c, cs, edges);
        e->x = c->left;
        e->y = c->y;
        if (e->IsAtomic()) {
            // A picture or rule standing as a block: on a line of its own;
            // a rule (no width of its own) as wide as the line lets it be.
            int x = 0;
            int w = 0;
            int width = c->right - c->left + 1;
            e->StyledSize(width);
            // Passing -1 lets the rule fill the line between its margins. A picture passes its own
            // width instead, and the result is used for x alone: 200 wide on a line of 600 with
            // two auto margins starts 200 pixels in.
            if (e->w == 0) {
                HorizontalPlace(cs, edges, width, -1, &x, &w);
                e->w = w;
                c->x = c->left + x;
            } else if (edges.marginAuto[kSideLeft] || edges.marginAuto[kSideRight]) {
                HorizontalPlace(cs, edges, width, e->w, &x, &w);
                c->x = c->left + x;
            } else {
                c->x = c->left + edges.margin[kSideLeft];
            }
            e->PlaceOnLine(-1);
            BandLayout::EndLine(c);
            BandLayout::AddMargin(c, edges.margin[kSideBottom]);
            return;
        }
        e->h = 0;
        e->w = c->right - c->left + 1;
        // The closing tag is a child of its element, so no child means that PlaceClosing will not
        // run for it and the bottom margin has to be added now.
        if (e->firstChild == nullptr) {
            // Never closed: its content follows it as its siblings do.
            BandLayout::AddMargin(c, edges.margin[kSideBottom]);
        }
        IndentFirstLine(c, cs);
        PlaceMarker(e, c);
        return;
    }
    case Role::kBox: {
        BoxEdges edges = BoxLayout::EdgesOf(cs, cbWidth);
        BlockStart(c, cs, edges);
        bool root = IsBfcRoot(cs);
        int cbLeft = c->flow->boxLeft;
        int width = cbWidth;
        // The box moves over as a whole, because lines inside a root do not go around outer
        // floats. In a band 0 to 599 with a left float up to column 199, cbLeft becomes 200 and
        // width 400.
        if (root && c->flow->Floats() != nullptr && !c->flow->Floats()->Empty()) {
            // A box holding its floats stands beside the floats around it.
            int l = c->flow->boxLeft;
            int r = c->flow->boxRight;
            c->flow->Floats()->Edges(c->y, &l, &r);
            cbLeft = l;
            width = std::max(0, r - l + 1);
        }
        // A box displayed as a table is as wide as its content asks, as
        // tables are.
        int shrink = -1;
        if ((cs.display == Display::Table || cs.display == Display::InlineTable) && !cs.width.IsFixed())
            shrink = ShrinkWidth(e, width - edges.Left() - edges.Right());
        int x = 0;
        HorizontalPlace(cs, edges, width, shrink, &x, &e->w);
        e->x = cbLeft + x;
        e->y = c->y;
        e->h = 0;
        // StartBand derives the band from x, y and w, so these are set first. Indent and marker
        // follow it, since they start from the pen it sets.
        StartBand(e, c, edges, root);
        IndentFirstLine(&e->box->band, cs);
        PlaceMarker(e, &e->box->band);
        return;
    }
    case Role::kFloat: {
        BoxEdges edges = BoxLayout::EdgesOf(cs, cbWidth);
        bool onRight = cs.floating == Float::Right && !BoxLayout::IsFlexItem(e);
        int shrink = -1;
        if (!cs.width.IsFixed())
            shrink = ShrinkWidth(e, cbWidth - edges.Left() - edges.Right());
        int x = 0;
        // The width must be settled before FloatSpot can look for a row where the margin box fits,
        // and the margins are read after this call because it may resolve auto ones.
        HorizontalPlace(cs, edges, cbWidth, shrink, &x, &e->w);
        int width = e->w + edges.margin[kSideLeft] + edges.margin[kSideRight];
        int left = 0;
        int top = FloatTop(c, cs);
        FloatSpot(c, onRight, width, &left, &top);
        e->x = left + edges.margin[kSideLeft];
        e->y = top + edges.margin[kSideTop];
        e->h = 0;
        // The band is a root whatever the style says. The float joins the surrounding floats in
        // PlaceClosing, when its height is known.
        StartBand(e, c, edges, true);
        IndentFirstLine(&e->box->band, cs);
        return;
    }
    case Role::kAbsolute: {
        int cbX = 0;
        int cbY = 0;
        int cbW = 0;
        int cbH = 0;
        ContainingBlockOf(c, &cbX, &cbY, &cbW, &cbH);
        BoxEdges edges = BoxLayout::EdgesOf(cs, cbW);
        // The insets are indexed top, right, bottom, left, and INT_MIN marks one that is auto, as
        // 0 and negative values are real insets.
        int leftInset = LengthOr(cs.inset[3], cbW, INT_MIN);
        int rightInset = LengthOr(cs.inset[1], cbW, INT_MIN);
        int topInset = LengthOr(cs.inset[0], cbH, INT_MIN);
        int avail = cbW - (leftInset != INT_MIN ? leftInset : 0) - (rightInset != INT_MIN ? rightInset : 0);
        int shrink = -1;
        // With both side insets given the box fills the space between them: in a block 600 wide,
        // insets of 50 and 50 leave avail at 500. With one or none it shrinks to its content.
        if (!cs.width.IsFixed() && !(leftInset != INT_MIN && rightInset != INT_MIN))
            shrink = ShrinkWidth(e, avail - edges.Left() - edges.Right());
        int x = 0;
        HorizontalPlace(cs, edges, avail, shrink, &x, &e->w);
        // When both sides are given the left one decides. Without either the box starts at the
        // pen, where it would have stood in the flow; the row below is chosen the same way.
        if (leftInset != INT_MIN)
            e->x = cbX + leftInset + edges.margin[kSideLeft];
        else if (rightInset != INT_MIN)
            e->x = cbX + cbW - rightInset - edges.margin[kSideRight] - e->w;
        else
            e->x = c->x + edges.margin[kSideLeft];
        e->y = (topInset != INT_MIN ? cbY + topInset : (c->lineFirst != nullptr ? c->y + c->lineHeight : c->y))
            + edges.margin[kSideTop];
        e->h = 0;
        StartBand(e, c, edges, true);
        return;
    }
    case Role::kInlineBox: {
        BoxEdges edges = BoxLayout::EdgesOf(cs, cbWidth);
        int shrink = -1;
        if (!cs.width.IsFixed())
            shrink = ShrinkWidth(e, cbWidth - edges.Left() - edges.Right());
        int x = 0;
        HorizontalPlace(cs, edges, cbWidth, shrink, &x, &e->w);
        int width = e->w + edges.margin[kSideLeft] + edges.margin[kSideRight];
        // The box moves to the next line in one piece if it does not fit. DropBelowFloats comes
        // after, because it does nothing on a line that holds pieces.
        if (c->lineFirst != nullptr && c->x + width - 1 > c->right)
            c->BreakLine(c->left, 0);
        BandLayout::DropBelowFloats(c, width);
        e->x = c->x + edges.margin[kSideLeft];
        e->y = c->y + edges.margin[kSideTop];
        e->h = 0;
        int w = e->w;
        c->x += width;
        e->w = w;
        // The box goes on the line while its height is still 0; PlaceClosing raises the line
        // height once the height is known.
        c->Placed(e, 0, false);
        StartBand(e, c, edges, true);
        return;
    }
    }
}

// Finishes the element whose closing tag this is, reached as the tag's parent. Without a style or
// a flow the tag is left as a point of no size at the pen.
void PlaceClosing(TagDocElem* closer, Constraint* c)
{
    closer->x = c->x;
    closer->y = c->y;
    closer->w = 0;
    closer->h = 0;
    TagDocElem* e = closer->Parent() != nullptr ? closer->Parent()->AsTagDocElem() : nullptr;
    const ComputedStyle* cs = e != nullptr ? e->computed : nullptr;
    if (cs == nullptr || e->constraint == nullptr || e->constraint->flow == nullptr)
        return;
    // The band the element itself stands in. Its pen is the one that goes on after the element,
    // whereas c belongs to the closing tag.
    Constraint* outer = e->constraint;
    int cbWidth = ContainingWidth(outer);
    // Has to come before the roles: RoleOf gives kNone for a table, and the pen would stay where
    // the table began. The max keeps the pen from moving back up.
    if (InfoOf(e) == K().parts[0]) {
        // The end of a table: what follows starts below it and its margin.
        BoxEdges edges = BoxLayout::EdgesOf(*cs, cbWidth);
        outer->y = std::max(outer->y, e->y + e->h);
        outer->x = outer->left;
        BandLayout::AddMargin(outer, edges.margin[kSideBottom]);
        BandLayout::FitLine(outer);
        NoteExtent(e, outer);
        return;
    }
    switch (RoleOf(e, *cs)) {
    case Role::kInline: {
        BoxEdges edges = BoxLayout::EdgesOf(*cs, cbWidth);
        closer->w = std::max(0, edges.Right());
        c->x += closer->w;
        return;
    }
    case Role::kBlock: {
        BoxEdges edges = BoxLayout::EdgesOf(*cs, cbWidth);
        BandLayout::EndLine(c);
        BandFlow* f = c->flow;
        // Margins still pending at the pen lie below the block's content, not inside it: a pen at
        // 216 with 16 pending ends the block at 200. They stay pending, so the block's own bottom
        // margin collapses with them.
        int bottom = c->y - (f->atMargin ? f->marginPos + f->marginNeg : 0);
        e->h = std::max(0, bottom - e->y);
        BandLayout::AddMargin(c, edges.margin[kSideBottom]);
        closer->x = c->x;
        closer->y = c->y;
        return;
    }
    case Role::kBox: {
        BoxEdges edges = BoxLayout::EdgesOf(*cs, cbWidth);
        bool root = IsBfcRoot(*cs);
        int carryPos = 0;
        int carryNeg = 0;
        // No content came, but a fixed or minimum height can still give the box a size, so
        // AfterBox is told it is empty only if the height is 0 too.
        bool empty = e->box->flow.collapseThrough == e;
        e->h = EndBand(e, *cs, edges, root, &carryPos, &carryNeg);
        AfterBox(e, outer, carryPos, carryNeg, edges.margin[kSideBottom], empty && e->h == 0);
        NoteExtent(e, outer);
        return;
    }
    case Role::kFloat: {
        BoxEdges edges = BoxLayout::EdgesOf(*cs, cbWidth);
        int carryPos = 0;
        int carryNeg = 0;
        e->h = EndBand(e, *cs, edges, true, &carryPos, &carryNeg);
        // The outer pen does not move down for a float; AddFloat shortens the lines beside it
        // instead.
        AddFloat(e, outer, edges, cs->floating == Float::Right && !BoxLayout::IsFlexItem(e));
        NoteExtent(e, outer);
        return;
    }
    case Role::kAbsolute: {
        int carryPos = 0;
        int carryNeg = 0;
        BoxEdges edges = BoxLayout::EdgesOf(*cs, e->w);
        // The outer pen, its floats and the noted extent are left alone: content goes on as if the
        // box were not there.
        e->h = EndBand(e, *cs, edges, true, &carryPos, &carryNeg);
        return;
    }
    case Role::kInlineBox: {
        BoxEdges edges = BoxLayout::EdgesOf(*cs, cbWidth);
        int carryPos = 0;
        int carryNeg = 0;
        e->h = EndBand(e, *cs, edges, true, &carryPos, &carryNeg);
        // The line must reach the bottom edge of the box's margin. With the line at row 100 and
        // that edge at 148, the line is at least 48 high.
        int bottom = e->y + e->h + edges.margin[kSideBottom];
        outer->lineHeight = std::max(outer->lineHeight, bottom - outer->y);
        NoteExtent(e, outer);
        return;
    }
    default:
        return;
    }
}

}   // namespace

namespace BoxLayout {

// Sides in pixels. Percentages on all four sides, top and bottom included, go by the width
// cbWidth. An auto margin counts as 0 and is flagged in marginAuto. Margins may be negative;
// padding and borders are raised to 0 at least, and HorizontalPlace relies on that.
BoxEdges EdgesOf(const ComputedStyle& cs, int cbWidth)
{
    BoxEdges edges;
    for (int side = 0; side < 4; side++) {
        edges.marginAuto[side] = cs.margin[side].IsAuto();
        edges.margin[side] = LengthOr(cs.margin[side], cbWidth, 0);
        edges.padding[side] = std::max(0, LengthOr(cs.padding[side], cbWidth, 0));
        edges.border[side] = std::max(0, Px(cs.borderWidth[side]));
    }
    return edges;
}

bool IsTablePart(const TagDocElem* e)
{
    const TagInfo* info = InfoOf(e);
    if (info == nullptr)
        return false;
    for (const TagInfo* part : K().parts)
        if (info == part)
            return true;
    return false;
}

bool IsFlexItem(const TagDocElem* e)
{
    // The items of a row of flex items are laid out as boxes side by side,
    // from the left, each as wide as its content asks (or its width).
    const Constraint* c = e->constraint;
    // Membership goes by the band, not by the parent: the element must stand directly in the
    // container's own band. What stands inside an item's own box has another band and is no item
    // of this row.
    const TagDocElem* container = c != nullptr && c->owner != nullptr ? c->owner->AsTagDocElem() : nullptr;
    return container != nullptr && container != e && container->box != nullptr && c == &container->box->band
        && container->computed != nullptr && IsFlexRow(*container->computed) && e->computed != nullptr
        && e->computed->position != Position::Absolute && e->computed->display != Display::None;
}

// Decides whether an element gets a band of its own. The flex test reads e->constraint and the
// container's box, so the container has to have its box, and e its band, before this is asked.
bool NeedsBox(const TagDocElem* e, const ComputedStyle& cs)
{
    // Without children there is no closing tag to end a band, so such an element gets none.
    if (e->firstChild == nullptr || e->IsAtomic() || IsTablePart(e) || cs.display == Display::None
        || cs.display == Display::Contents)
        return false;
    if (cs.floating != Float::None || (cs.position == Position::Absolute && HasInsets(cs)) || IsFlexItem(e))
        return true;
    if (!cs.IsBlockLevel())
        return cs.display == Display::InlineBlock || cs.display == Display::InlineFlex
            || cs.display == Display::InlineGrid || cs.display == Display::InlineTable;
    if (IsBfcRoot(cs) || Positioned(cs))
        return true;
    // The page's background comes from the root and BODY: theirs are not
    // drawn as a box.
    const TagInfo* info = InfoOf(e);
    bool canvas = info != nullptr && (info == K().body || info == K().html);
    if (!canvas && (cs.backgroundColor.a != 0 || cs.backgroundImage != nullptr))
        return true;
    for (int side = 0; side < 4; side++) {
        if (cs.borderWidth[side] > 0 || !(cs.padding[side] == Length::Px(0)))
            return true;
    }
    const Length& left = cs.margin[kSideLeft];
    const Length& right = cs.margin[kSideRight];
    // Side margins shift the edges of the lines inside, which takes a band of its own. Top and
    // bottom margins alone do not: AddMargin handles them in the shared band.
    if (!(left == Length::Px(0)) || !(right == Length::Px(0)))
        return true;
    return !cs.width.IsAuto() || !cs.minWidth.IsAuto() || !cs.maxWidth.IsNone() || !cs.height.IsAuto()
        || !cs.minHeight.IsAuto() || !cs.maxHeight.IsNone();
}

void Place(TagDocElem* e)
{
    Constraint* c = e->constraint;
    if (c == nullptr)
        return;
    // Tested first because a closing tag is placed by its parent's style, not its own. An opening
    // tag with a style needs c->flow to be set.
    if (e->IsClosingTag())
        PlaceClosing(e, c);
    else if (e->computed == nullptr)
        Zero(e, c);
    else
        PlaceOpening(e, c, *e->computed);
    e->printPosition("Tag_place");
}

// Does for a table what PlaceOpening does for a block, since RoleOf gives tables no role.
// PlaceClosing adds the bottom margin at the table's end.
void BeginTable(TagDocElem* table)
{
    Constraint* c = table->constraint;
    const ComputedStyle* cs = table->computed;
    if (c == nullptr || c->flow == nullptr || cs == nullptr)
        return;
    BoxEdges edges = EdgesOf(*cs, ContainingWidth(c));
    BlockStart(c, *cs, edges);
    table->x = c->left + edges.margin[kSideLeft];
    table->y = c->y;
}

void AlignTable(TagDocElem* table, TextAlign* align)
{
    Constraint* c = table->constraint;
    const ComputedStyle* cs = table->computed;
    if (c == nullptr || c->flow == nullptr || cs == nullptr)
        return;
    BoxEdges edges = EdgesOf(*cs, ContainingWidth(c));
    if (!edges.marginAuto[kSideLeft] && !edges.marginAuto[kSideRight])
        return;
    // Needs the table's final width. On a line of 600 a table of 400 starts 100 in with two auto
    // margins, 200 in with just the left one auto, and at the left edge with just the right one. A
    // table wider than the line keeps its x.
    int free = c->right - c->left + 1 - table->w;
    if (free > 0)
        table->x = c->left + (edges.marginAuto[kSideLeft] && edges.marginAuto[kSideRight] ? free / 2
                                  : edges.marginAuto[kSideLeft]                         ? free
                                                                                        : 0);
    *align = kTextLeft;
}

// Walks the content without placing it. widest is the widest piece that cannot be broken, longest
// the widest stretch between two breaks, and extra the edges of the boxes open at this point. Text
// runs must already have their widths. The sums are 64-bit, and the result is capped, so long
// content cannot overflow int.
void ContentWidths(const TagDocElem* e, int* narrowest, int* preferred)
{
    int widest = 0;
    int64_t longest = 0;
    int64_t running = 0;
    int extra = 0;
    DocWalker walker(nullptr);
    walker.push(e->firstChild);
    while (DocElem* d = walker.Next()) {
        TagDocElem* t = d->IsTextRun() ? nullptr : d->AsTagDocElem();
        bool breaks = false;
        if (t != nullptr) {
            const TagDocElem* opener = t->IsClosingTag() && t->Parent() != nullptr ? t->Parent()->AsTagDocElem() : t;
            const ComputedStyle* cs = opener != nullptr ? opener->computed : nullptr;
            // Both tags of a block end a stretch, so text before, inside and after it is measured
            // separately.
            breaks = (cs != nullptr && cs->IsBlockLevel() && cs->floating == Float::None)
                || InfoOf(t) == K().br;
            if (cs != nullptr && !t->IsClosingTag() && opener->box != nullptr && cs->width.IsFixed()
                && cs->width.percent == 0) {
                // A box of fixed width counts as that width, its content not walked.
                int fixed = Px(cs->width.px);
                widest = std::max(widest, fixed + extra);
                running += fixed;
                d->pushNext(&walker);
                continue;
            }
        }
        if (breaks) {
            // Done before extra changes further down: at a closing tag the stretch just ended
            // still counts the edges of the box it was in.
            longest = std::max(longest, running + extra);
            running = 0;
        }
        if (d->IsTextRun() || (t != nullptr && t->IsAtomic())) {
            // (The first of touching runs asks for the width of them all:
            // a line adds each run's own.)
            running += d->IsTextRun() ? d->w : d->minWidth;
            widest = std::max(widest, d->minWidth + extra);
        }
        // The lines inside a box are as much wider as its edges.
        if (t != nullptr) {
            const TagDocElem* opener = t->IsClosingTag() && t->Parent() != nullptr ? t->Parent()->AsTagDocElem() : t;
            if (opener != nullptr && opener != e && opener->box != nullptr && opener->computed != nullptr) {
                // An opening tag adds its box's sides and the closing tag takes them off again, so
                // nested boxes with sides of 20 each add 40 to the lines inside both. The sides of
                // e itself are left to the caller.
                BoxEdges edges = EdgesOf(*opener->computed, 0);
                int sides = std::max(0, edges.Left() + edges.Right());
                extra += t->IsClosingTag() ? -sides : sides;
                extra = std::max(extra, 0);
            }
        }
        walker.Feed(d);
    }
    running += extra;
    longest = std::max(longest, running);
    *narrowest = widest;
    *preferred = int(std::min<int64_t>(longest, 1 << 24));
}

int BoxMinWidth(const TagDocElem* e, int contentMin)
{
    const ComputedStyle* cs = e->computed;
    if (cs == nullptr)
        return contentMin;
    BoxEdges edges = EdgesOf(*cs, 0);
    int least = contentMin;
    // A fixed width replaces the content's minimum even when it is smaller. A content-box width of
    // 100 with sides of 16 and 16 gives 132. Percentages do not count here, as there is no
    // container width to resolve them against.
    if (cs->width.IsFixed() && cs->width.percent == 0) {
        least = Px(cs->width.px);
        if (cs->boxSizing == BoxSizing::BorderBox)
            least -= edges.InnerLeft() + edges.InnerRight();
    }
    return std::max(0, least) + std::max(0, edges.Left() + edges.Right());
}

namespace {

// The surface's alpha runs the other way: 0 is opaque, so a style alpha of 255 becomes 0.
rgb_color Colour(Rgba c) { return rgb_color{c.r, c.g, c.b, uint8_t(255 - c.a)}; }

rgb_color Shade(rgb_color c, int percent)
{
    return rgb_color{uint8_t(c.red * percent / 100), uint8_t(c.green * percent / 100), uint8_t(c.blue * percent / 100),
        c.alpha};
}

void Fill(DrawingSurface* surface, int x, int y, int w, int h, rgb_color colour)
{
    // Callers pass sizes they have just subtracted edges from, which may come out at zero or
    // below.
    if (w <= 0 || h <= 0)
        return;
    Style fill;
    fill.bgColor = colour;
    surface->FillRect(x, y, w, h, &fill);
}

// One side's line from (x, y), length long along the side and thick across
// it, drawn in its style.
void Side(DrawingSurface* surface, BorderStyle style, bool horizontal, int x, int y, int length, int thick,
    rgb_color colour)
{
    if (style == BorderStyle::Dashed || style == BorderStyle::Dotted) {
        int dash = style == BorderStyle::Dotted ? thick : std::max(3 * thick, 3);
        int gap = style == BorderStyle::Dotted ? thick : dash;
        for (int at = 0; at < length; at += dash + gap) {
            int n = std::min(dash, length - at);
            if (horizontal)
                Fill(surface, x + at, y, n, thick, colour);
            else
                Fill(surface, x, y + at, thick, n, colour);
        }
        return;
    }
    if (style == BorderStyle::Double && thick >= 3) {
        // Two lines with a gap between them: a thickness of 3 gives 1, 1 and 1, and 5 gives 2, 1
        // and 2. Below 3 there is no room for a gap, and the side is drawn solid.
        int line = (thick + 1) / 3;
        if (horizontal) {
            Fill(surface, x, y, length, line, colour);
            Fill(surface, x, y + thick - line, length, line, colour);
        } else {
            Fill(surface, x, y, line, length, colour);
            Fill(surface, x + thick - line, y, line, length, colour);
        }
        return;
    }
    if (horizontal)
        Fill(surface, x, y, length, thick, colour);
    else
        Fill(surface, x, y, thick, length, colour);
}

}   // namespace

// Tells whether an inline element without a box has anything to paint behind its text; DrawInline
// does that painting line by line.
bool DecoratesInline(const TagDocElem* e)
{
    const ComputedStyle* cs = e->computed;
    if (cs == nullptr || e->box != nullptr || e->IsAtomic() || cs->IsBlockLevel() || cs->display == Display::None)
        return false;
    if (cs->backgroundColor.a != 0)
        return true;
    for (float b : cs->borderWidth)
        if (b > 0)
            return true;
    return false;
}

namespace {

void DrawBorders(DrawingSurface* surface, const ComputedStyle& cs, int x, int y, int w, int h, bool left, bool right)
{
    int b[4];
    for (int side = 0; side < 4; side++)
        b[side] = std::max(0, Px(cs.borderWidth[side]));
    // A fragment in the middle of a broken element has no left or right edge. With that width at 0
    // the side is skipped below.
    if (!left)
        b[kSideLeft] = 0;
    if (!right)
        b[kSideRight] = 0;
    for (int side = 0; side < 4; side++) {
        if (b[side] == 0 || cs.borderColor[side].a == 0)
            continue;
        rgb_color colour = Colour(cs.borderColor[side]);
        BorderStyle style = cs.borderStyle[side];
        // Sunken and raised edges: the upper left sides darker for inset
        // and groove, the lower right ones for outset and ridge.
        bool upperLeft = side == kSideTop || side == kSideLeft;
        if (style == BorderStyle::Inset || style == BorderStyle::Groove)
            colour = upperLeft ? Shade(colour, 50) : colour;
        else if (style == BorderStyle::Outset || style == BorderStyle::Ridge)
            colour = upperLeft ? colour : Shade(colour, 50);
        // The plain indices follow the order top, right, bottom, left. The upright sides run
        // between the top and bottom ones, so corners are painted once: with h 50 and 2 above and
        // below they are 46 long.
        switch (side) {
        case kSideTop: Side(surface, style, true, x, y, w, b[0], colour); break;
        case kSideBottom: Side(surface, style, true, x, y + h - b[2], w, b[2], colour); break;
        case kSideLeft: Side(surface, style, false, x, y + b[0], h - b[0] - b[2], b[3], colour); break;
        case kSideRight: Side(surface, style, false, x + w - b[1], y + b[0], h - b[0] - b[2], b[1], colour); break;
        }
    }
}

}   // namespace

void DrawInline(TagDocElem* e, DrawingSurface* surface)
{
    const ComputedStyle* cs = e->computed;
    if (cs == nullptr || surface == nullptr)
        return;
    BoxEdges edges = EdgesOf(*cs, 0);
    const DocElem* closer = nullptr;
    // The last child is the closing tag, which ends the walk below.
    for (const DocElem* c = e->firstChild; c != nullptr; c = c->next)
        closer = c;
    // The content's pieces, line by line: a fragment spans the pieces of a
    // line, with the element's edges on its first and last line.
    struct Fragment {
        int left = 0;
        int right = 0;
        int top = 0;
        int bottom = 0;
        bool first = false;
        bool open = false;
    } f;
    // Paints the collected fragment, background before borders. Clearing first here means that
    // only the first painted fragment gets the left edge, and last gives the right edge to the
    // final one.
    auto flush = [&](bool last) {
        if (!f.open)
            return;
        int left = f.left - (f.first ? edges.InnerLeft() : 0);
        int right = f.right + (last ? edges.InnerRight() : 0);
        int top = f.top - edges.InnerTop();
        int bottom = f.bottom + edges.InnerBottom();
        if (cs->backgroundColor.a != 0)
            Fill(surface, left, top, right - left, bottom - top, Colour(cs->backgroundColor));
        DrawBorders(surface, *cs, left, top, right - left, bottom - top, f.first, last);
        f.open = false;
        f.first = false;
    };
    f.first = true;
    int pieces = 0;
    // The walk is bounded: an element spanning a whole page draws its
    // first lines.
    constexpr int kMostPieces = 100000;
    DocElem* d = e->firstChild;
    for (; d != nullptr && d != closer && pieces < kMostPieces; d = DocWalker::After(d), pieces++) {
        if (!d->IsTextRun() && !d->IsAtomic())
            continue;
        // Pieces without area would stretch a fragment to places where nothing is drawn.
        if (d->w <= 0 || d->h <= 0)
            continue;
        int gap = d->IsTextRun() ? d->TrailingGap() : 0;
        int top = d->y;
        int bottom = d->y + d->h;
        if (d->IsTextRun()) {
            const StrDocElem* run = static_cast<const StrDocElem*>(d);
            int lead = run->Lead();
            // The fragment goes by the height of the text and not of the line box: the top moves
            // down by the lead, and the bottom is then taken from the font height.
            top += lead;
            if (lead != 0 && run->style != nullptr)
                bottom = top + run->style->fontHeight;
        }
        // A piece starting at or below the fragment's lower edge is on a new line. With a fragment
        // on rows 100 to 113, bottom is 114, so a piece at 118 starts the next one while a piece
        // at 104 joins it.
        if (f.open && d->y != f.top && top >= f.bottom) {
            flush(false);
        }
        if (!f.open) {
            f.open = true;
            f.left = d->x;
            f.top = top;
            f.bottom = bottom;
            f.right = d->x + d->w - gap;
            continue;
        }
        f.right = std::max(f.right, d->x + d->w - gap);
        f.top = std::min(f.top, top);
        f.bottom = std::max(f.bottom, bottom);
    }
    // The last fragment is still open when the walk ends; without this call it would not be
    // painted.
    flush(true);
}

// Draws the four borders around a rectangle the caller gives, without a background and without
// needing an element.
void DrawEdges(DrawingSurface* surface, const ComputedStyle& cs, int x, int y, int w, int h)
{
    if (surface != nullptr && w > 0 && h > 0)
        DrawBorders(surface, cs, x, y, w, h, true, true);
}

void DrawBox(TagDocElem* e, DrawingSurface* surface)
{
    const ComputedStyle* cs = e->computed;
    if (cs == nullptr || surface == nullptr || e->w <= 0 || e->h <= 0)
        return;
    // The background fills the whole border box and the borders go over it, so it shows through
    // the gaps of dashed, dotted and double sides.
    if (cs->backgroundColor.a != 0)
        Fill(surface, e->x, e->y, e->w, e->h, Colour(cs->backgroundColor));
    DrawBorders(surface, *cs, e->x, e->y, e->w, e->h, true, true);
}

}   // namespace BoxLayout
