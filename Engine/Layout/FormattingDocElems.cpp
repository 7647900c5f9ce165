/*
 * Turns tags and their attributes into the style their content is laid out with, and numbers and
 * measures list items. The plain elements supply a Change, which StyleDocElem::geometry applies to
 * a fresh clone; blocks and FONT look at their attributes first and may make no clone. A list
 * works in two stages: AddItem reads the attributes at the first item and passes the count along,
 * then MarkerWidth measures the numbered items gathered by then and keeps the answer.
 */
#include "Engine/Layout/FormattingDocElems.h"

#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Html/TagInfo.h"
#include "Engine/Layout/Style.h"

#include <algorithm>

namespace {

// Indentation of block quotes and definitions.
constexpr short kBlockIndent = 30;

// One size step (SMALL, BIG, SUB, SUP), as a percentage.
constexpr int kSmallerStep = 83;
constexpr int kLargerStep = 120;

void Scale(Style* s, int percent)
{
    // The factor applies to the size already in the style, so steps compound: 83 percent of 83
    // gives 68 after truncation. The clamp also keeps the result within int16_t.
    s->sizePercent = int16_t(std::clamp(s->sizePercent * percent / 100, 10, 1000));
}

// The ALIGN attribute of a block, when it has one the layout knows.
bool ReadTextAlign(const TagAttr* attrs, TextAlign* out)
{
    bool found = false;
    // The last ALIGN with a known value wins. When there is none, out is left unwritten, and
    // callers depend on that.
    for (const TagAttr* a = attrs; a != nullptr; a = a->next) {
        Alignment align;
        if (!a->ReadAlignment("ALIGN", &align))
            continue;
        if (align == kAlignCenter)
            *out = kTextCenter;
        else if (align == kAlignRight)
            *out = kTextRight;
        else if (align == kAlignLeft)
            *out = kTextLeft;
        else
            continue;
        found = true;
    }
    return found;
}

// Headings are bold and scaled from the base size: at the default 12
// pixels, H1 to H6 are 24, 18, 14, 12, 11 and 10.
void Heading(Style* s, int percent, const TagAttr* attrs)
{
    s->SetFace(kFaceBold);
    Scale(s, percent);
    // The result can be ignored: without a usable ALIGN the clone keeps the alignment it started
    // with.
    ReadTextAlign(attrs, &s->align);
}

}   // namespace

void StyleDocElem::geometry(DrawingSurface*) { Change(CloneChildStyle()); }

void B_DocElem::Change(Style* s) { s->SetFace(kFaceBold); }
void I_DocElem::Change(Style* s) { s->SetFace(kFaceItalic); }
void U_DocElem::Change(Style* s)
{
    s->SetUnderline();
    s->SetFace(kFaceUnderscore);
}

void STRIKE_DocElem::Change(Style* s) { s->SetFace(kFaceStrikeOut); }
void MARK_DocElem::Change(Style* s)
{
    s->highlight = true;
    s->color = kBlack;
    s->bgColor = kYellow;
}

void H1_DocElem::Change(Style* s) { Heading(s, 200, attrs); }
void H2_DocElem::Change(Style* s) { Heading(s, 150, attrs); }
void H3_DocElem::Change(Style* s) { Heading(s, 117, attrs); }
void H4_DocElem::Change(Style* s) { Heading(s, 100, attrs); }
void H5_DocElem::Change(Style* s) { Heading(s, 92, attrs); }
void H6_DocElem::Change(Style* s) { Heading(s, 83, attrs); }
void FIXED_DocElem::Change(Style* s) { s->fixed = true; }
void SMALL_DocElem::Change(Style* s) { Scale(s, kSmallerStep); }
void BIG_DocElem::Change(Style* s) { Scale(s, kLargerStep); }
void SUB_DocElem::Change(Style* s)
{
    Scale(s, kSmallerStep);
    s->rise = kRiseSub;
}
void SUP_DocElem::Change(Style* s)
{
    Scale(s, kSmallerStep);
    s->rise = kRiseSuper;
}
void BLOCKQUOTE_DocElem::Change(Style* s) { s->IncIndent(kBlockIndent); }
void DD_DocElem::Change(Style* s) { s->IncIndent(kBlockIndent); }
void CENTER_DocElem::Change(Style* s) { s->align = kTextCenter; }

void BLOCK_DocElem::geometry(DrawingSurface*)
{
    TextAlign align;
    // align has no value unless the read succeeds, so the clone is made only then.
    if (ReadTextAlign(attrs, &align))
        CloneChildStyle()->align = align;
}

void FONT_DocElem::geometry(DrawingSurface*)
{
    // SIZE 1 to 7, or +n and -n from the normal size 3, as percentages of
    // the normal size.
    static const int kSizes[] = {62, 81, 100, 112, 150, 200, 300};
    for (TagAttr* a = attrs; a != nullptr; a = a->next) {
        rgb_color color;
        if (a->ReadColor("COLOR", &color)) {
            CloneChildStyle()->color = color;
            continue;
        }
        int size;
        if (a->ReadSize("SIZE", &size)) {
            const char* v = a->value.String() ? a->value.String() : "";
            // Leading spaces are skipped so that a sign behind them still marks the size as
            // relative.
            while (*v == ' ')
                v++;
            if (*v == '\0')
                continue;
            bool relative = *v == '+' || *v == '-';
            // "+2" gives step 5, 150 percent; "-5" gives -2, held to step 1, 62 percent. The clamp
            // keeps the table index valid.
            int step = std::clamp(relative ? 3 + size : size, 1, 7);
            // A child style already carrying this element's id is reused, which keeps a COLOR read
            // earlier in the loop.
            Style* s = childStyle != nullptr && childStyle->tId == id ? childStyle.get() : CloneChildStyle();
            s->size = 0;
            // Assigned rather than scaled, so nested FONT sizes do not compound.
            s->sizePercent = int16_t(kSizes[step - 1]);
            continue;
        }
        if (a->Is("FACE"))
            a->DebugRead();
    }
}

bool LIST_DocElem::Ordered() const
{
    // Looked up on the first call only, then compared by address.
    static const TagInfo* const kOL = TagInfo::Find("OL");
    return tag != nullptr && tag->info == kOL;
}

void LIST_DocElem::geometry(DrawingSurface* surface)
{
    int space = 0;
    int height = 0;
    if (surface != nullptr)
        surface->StringDim(" ", style, &space, &height);
    // A line height of 16 indents by 32. Without a surface the height stays 0 and the step is the
    // minimum, 10; the upper limit fits a short.
    CloneChildStyle()->IncIndent(short(std::clamp(2 * height, 10, 1000)));
}

void LIST_DocElem::ReadAttributes()
{
    started = true;
    ordered = Ordered();
    for (TagAttr* a = attrs; a != nullptr; a = a->next) {
        // START goes straight into next, the number offered to the first item.
        a->ReadSize("START", &next);
        if (a->Is("TYPE") && a->value.String() != nullptr) {
            a->DebugRead();
            // The same TYPE is read two ways: its first character as the form of numbers, the
            // whole word as a bullet name.
            type = a->value.String()[0];
            typedBullet = LI_DocElem::ReadBullet(a->value.String(), &bullet);
        }
    }
}

LI_DocElem::Bullet LIST_DocElem::ItemBullet() const
{
    if (typedBullet)
        return bullet;
    return level == 0 ? LI_DocElem::Bullet::kDisc : level == 1 ? LI_DocElem::Bullet::kCircle : LI_DocElem::Bullet::kSquare;
}

void LIST_DocElem::AddItem(LI_DocElem* li)
{
    // Done once: a second read could put next back to START in the middle of the list.
    if (!started)
        ReadAttributes();
    // The count goes on from what Number returns, not from the number offered: a return of 7
    // offers 8 to the following item.
    next = li->Number(this, next, type) + 1;
    // Only numbers need measuring.
    if (ordered)
        items.push_back(li);
}

int LIST_DocElem::MarkerWidth(DrawingSurface* surface, const Style* s)
{
    // The first result is kept, whatever style or items come later, so the first call belongs
    // after the last AddItem. A list without numbers gets 0.
    if (markerWidth >= 0)
        return markerWidth;
    markerWidth = 0;
    for (LI_DocElem* li : items) {
        int width = 0, height = 0;
        surface->StringDim(li->Label(), s, &width, &height);
        markerWidth = std::max(markerWidth, width);
    }
    return markerWidth;
}
