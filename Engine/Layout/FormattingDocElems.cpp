#include "Engine/Layout/FormattingDocElems.h"

#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/Style.h"

void StyleDocElem::geometry(HTMLFrame*) { Change(CloneChildStyle()); }

void B_DocElem::Change(Style* s) { s->SetFace(kFaceBold); }
void I_DocElem::Change(Style* s) { s->SetFace(kFaceItalic); }
void U_DocElem::Change(Style* s)
{
    s->SetUnderline();
    s->SetFace(kFaceUnderscore);
}

namespace {
void Heading(Style* s, int size)
{
    s->SetFace(kFaceBold);
    s->size = size;
}
}   // namespace

void H1_DocElem::Change(Style* s) { Heading(s, 24); }
void H2_DocElem::Change(Style* s) { Heading(s, 18); }
void H3_DocElem::Change(Style* s) { Heading(s, 14); }
void H4_DocElem::Change(Style* s) { Heading(s, 12); }
void H5_DocElem::Change(Style* s) { Heading(s, 11); }
void H6_DocElem::Change(Style* s) { Heading(s, 10); }
void LIST_DocElem::Change(Style* s) { s->IncIndent(10); }
void FIXED_DocElem::Change(Style*) {}
void SMALL_DocElem::Change(Style*) {}
void BIG_DocElem::Change(Style*) {}
void BLOCKQUOTE_DocElem::Change(Style*) {}

void FONT_DocElem::geometry(HTMLFrame*)
{
    for (TagAttr* a = attrs; a != nullptr; a = a->next) {
        rgb_color color;
        if (a->ReadColor("COLOR", &color)) {
            CloneChildStyle()->color = color;
            continue;
        }
        int ignored;
        if (a->ReadSize("SIZE", &ignored))
            continue;
        if (a->Is("FACE"))
            a->DebugRead();
    }
}
