#pragma once

// BUTTON_DocElem: a push button holding its content, drawn with the text
// of that content as its label inside a raised bevel (the content leaves
// the flow: a button is one box). TYPE submit (the default) sends its form,
// with the button's NAME=VALUE among the fields; reset resets the form;
// button does nothing of itself. Space and Return press it.
//
// Thread: the window's thread, like every element.

#include "Engine/Layout/FormControl.h"
#include "Engine/Layout/TagDocElem.h"

#include <memory>
#include <string>

class BUTTON_DocElem : public TagDocElem, public FormControl {
public:
    enum Kind { kSubmit, kReset, kButton };

    // Takes tag and attrs over.
    BUTTON_DocElem(Tag* tag, TagAttr* attrs);
    ~BUTTON_DocElem() override;

    void RelationSet(DrawingSurface* surface, Document* document) override;
    void geometry(DrawingSurface* surface) override;
    void draw(DrawingSurface* surface, bool refresh) override;
    bool IsActive() override { return true; }
    DocElem* Hides() const override { return hidden; }
    int Baseline() const override;

    DocElem* Element() override { return this; }
    const char* KindName() const override { return "BUTTON"; }
    Reaction Click(int x, int y, unsigned modifiers) override;
    Reaction LabelClick() override { return Click(0, 0, 0); }
    Reaction Key(PageKey key, const char* text, unsigned modifiers, DrawingSurface* surface, std::string* copied,
        bool* taken) override;
    bool TakesKey(PageKey key, unsigned modifiers) const override;
    void AppendEntries(std::vector<FormEntry>* entries, const FormControl* submitter) const override;
    bool IsSubmitButton() const override { return kind == kSubmit; }
    void Reset() override {}

    Kind kind = kSubmit;
    std::string value;
    std::string label;           // the content's text
    DocElem* hidden = nullptr;   // not owned: the content taken out of the flow

private:
    int textHeight = 0;
    int textWidth = 0;
    std::unique_ptr<Style> controlStyle;
};
