/*
 * Makes a picture work as a submit button. A click or key press stores a point in clickX and
 * clickY and returns kSubmit, and AppendEntries later turns the stored point into two form
 * entries. The press therefore has to be handled before the form gathers its entries.
 */
#include "Engine/Layout/ImageInputDocElem.h"

#include "Engine/Base/Trace.h"

#include <algorithm>
#include <cstring>

void ImageInputDocElem::RelationSet(DrawingSurface* surface, Document* document)
{
    IMG_DocElem::RelationSet(surface, document);
    JoinForm(this);
}

void ImageInputDocElem::geometry(DrawingSurface* surface)
{
    ReadCommonAttributes(attrs);
    IMG_DocElem::geometry(surface);
}

void ImageInputDocElem::draw(DrawingSurface* surface, bool refresh)
{
    // The ring is drawn after the picture so that it stays on top. With w 100 and hspace 5 it
    // starts at x + 5 and is 90 wide.
    IMG_DocElem::draw(surface, refresh);
    if (focused && !refresh)
        DrawFocusRing(surface, x + hspace, y + vspace, w - 2 * hspace, h - 2 * vspace);
}

FormControl::Reaction ImageInputDocElem::Click(int px, int py, unsigned)
{
    if (disabled)
        return Reaction::kNone;
    // From the picture's corner, inside its margins.
    clickX = std::max(0, px - hspace - border);
    // A press on the margin or border counts as the edge: with vspace 4 and border 2, py 3 gives 0
    // and py 10 gives 4.
    clickY = std::max(0, py - vspace - border);
    KnownOutput(KnownStream::kOut, "Action on submit/image -> calling action on form\n");
    return Reaction::kSubmit;
}

bool ImageInputDocElem::TakesKey(PageKey key, unsigned modifiers) const
{
    return (key == PageKey::kText && modifiers == 0) || key == PageKey::kReturn;
}

FormControl::Reaction ImageInputDocElem::Key(PageKey key, const char* text, unsigned modifiers, DrawingSurface*,
    std::string*, bool* taken)
{
    bool space = key == PageKey::kText && text != nullptr && std::strcmp(text, " ") == 0;
    *taken = TakesKey(key, modifiers) && (space || key == PageKey::kReturn);
    if (!*taken)
        return Reaction::kNone;
    Reaction r = Click(0, 0, 0);
    clickX = clickY = 0;
    return r;
}

void ImageInputDocElem::AppendEntries(std::vector<FormEntry>* entries, const FormControl* submitter) const
{
    // Of several image buttons in a form, just the one that submitted it adds its point.
    if (submitter != this || disabled)
        return;
    std::string prefix = name.empty() ? "" : name + ".";
    KnownOutput(KnownStream::kOut, "querying IMAGE state=set <<%sx=%d&%sy=%d>>\n", prefix.c_str(), clickX, prefix.c_str(),
        clickY);
    FormEntry x;
    x.name = prefix + "x";
    x.value = std::to_string(clickX);
    entries->push_back(x);
    FormEntry y;
    y.name = prefix + "y";
    y.value = std::to_string(clickY);
    entries->push_back(y);
}
