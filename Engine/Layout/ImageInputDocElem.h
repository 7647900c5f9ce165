#pragma once

// ImageInputDocElem: INPUT TYPE=image, a picture (SRC, ALT, WIDTH,
// HEIGHT as an IMG reads them) that submits its form when clicked, sending
// NAME.x and NAME.y: where the click landed, in pixels from the picture's
// top left corner (0, 0 when pressed by a key or as the form's default
// button).
//
// Thread: the window's thread, like every element.

#include "Engine/Layout/FormControl.h"
#include "Engine/Layout/IMG_DocElem.h"

class ImageInputDocElem : public IMG_DocElem, public FormControl {
public:
    using IMG_DocElem::IMG_DocElem;

    void RelationSet(DrawingSurface* surface, Document* document) override;
    void geometry(DrawingSurface* surface) override;
    void draw(DrawingSurface* surface, bool refresh) override;
    bool IsActive() override { return true; }

    DocElem* Element() override { return this; }
    const char* KindName() const override { return "IMAGE"; }
    Reaction Click(int x, int y, unsigned modifiers) override;
    Reaction LabelClick() override { return Click(0, 0, 0); }
    Reaction Key(PageKey key, const char* text, unsigned modifiers, DrawingSurface* surface, std::string* copied,
        bool* taken) override;
    bool TakesKey(PageKey key, unsigned modifiers) const override;
    void AppendEntries(std::vector<FormEntry>* entries, const FormControl* submitter) const override;
    bool IsSubmitButton() const override { return true; }
    void Reset() override {}

    int clickX = 0;
    int clickY = 0;
};
