#pragma once

// INPUT_DocElem: one form control, drawn as a 3D box on the surface:
// submit, reset and image buttons, radio and check boxes, text and
// password fields (which take keyboard focus and can be edited), hidden
// fields and an error box for kinds it does not know. A click toggles a
// check box, chooses a radio box, resets the form, or asks the form for a
// submission.
//
// Thread: the window's thread, like every element.

#include "Engine/Layout/PageKey.h"
#include "Engine/Layout/TagDocElem.h"

#include <memory>
#include <string>

class FORM_DocElem;

class INPUT_DocElem : public TagDocElem {
public:
    enum Kind { kSubmit = 0, kReset = 1, kRadio = 2, kCheckbox = 3, kText = 4, kImage = 6, kHidden = 7, kUnknown = 8 };

    // Takes tag and attrs over.
    INPUT_DocElem(Tag* tag, TagAttr* attrs);
    ~INPUT_DocElem() override;

    void RelationSet(DrawingSurface* surface, Document* document) override;
    void geometry(DrawingSurface* surface) override;
    void draw(DrawingSurface* surface, bool refresh) override;
    bool IsActive() override;
    bool Action(::Action action, UrlQuery* query) override;

    // The label: VALUE, else "Submit" or "Reset" for those buttons, else
    // an error text.
    const char* Text() const;
    // "name=value" in out, and a line saying what is submitted.
    void PrintState(std::string* out) const;
    bool Activated() const { return activated; }
    // Text and password fields take the keyboard focus.
    bool TakesKeys() const { return kind == kText; }
    // Marks the field as the one with the focus: it draws its caret, which
    // a field newly focused puts after its text.
    void SetFocused(bool on);
    bool Focused() const { return focused; }
    // Applies an editing key to a focused field; true when its text or
    // caret changed.
    bool EditKey(PageKey key, const char* text);
    // Back to the state the page gave it.
    void Reset();
    // The present value and switch become the state Reset restores.
    void RecordFirstState();

    int kind = kUnknown;
    bool password = false;
    std::string name;
    std::string value;       // for text fields what was typed
    bool activated = false;  // switched on: it is submitted
    FORM_DocElem* form = nullptr;   // not owned

private:
    // The part of the displayed text that fits the field, keeping the
    // caret in view; draws it and, when focused, the caret.
    void DrawFieldText(DrawingSurface* surface);
    // What the field shows for value[from..to): the bytes, or one bullet per
    // character of a password.
    std::string Shown(size_t from, size_t to) const;
    int TextWidth(DrawingSurface* surface, const std::string& s) const;

    std::string firstValue;      // the state Reset restores
    bool firstActivated = false;
    long maxLength = -1;         // MAXLENGTH of a text field; -1 none
    size_t caret = 0;            // byte offset into value
    size_t scroll = 0;           // first byte of value shown
    bool focused = false;
    // The control's own look (black on grey for buttons, on white for
    // fields), owned; style stays the inherited one, so what follows the
    // control keeps its colours.
    std::unique_ptr<Style> controlStyle;
};
