#pragma once

// INPUT_DocElem: one form control of the INPUT tag: submit, reset and
// plain buttons, radio and check boxes, text fields (TYPE text, password,
// and the text-like types: search, email, url, tel, number, date, and any
// type it does not know), file fields and hidden fields. (TYPE=image is an
// ImageInputDocElem.)
//
// Sizes: a text field is SIZE average characters of its font wide (20
// without SIZE; WIDTH in pixels when given without SIZE) and one line of
// text high, inside a 2-pixel sunken bevel; buttons are their label wide
// and a line high inside a raised bevel; check and radio boxes are 13 x 13
// pixels at the 12-pixel font, scaled with the font, with 3 pixels of room
// on each side. A checked box shows a check mark, a chosen radio box a dot,
// the focused control a ring. Text fields show their PLACEHOLDER while
// empty, their caret and selection while focused, and keep the caret in
// view.
//
// Thread: the window's thread, like every element.

#include "Engine/Layout/FormControl.h"
#include "Engine/Layout/PageKey.h"
#include "Engine/Layout/TagDocElem.h"

#include <memory>
#include <string>

class INPUT_DocElem : public TagDocElem, public FormControl {
public:
    enum Kind {
        kSubmit = 0, kReset = 1, kRadio = 2, kCheckbox = 3, kText = 4, kImage = 6, kHidden = 7,
        kButton = 9, kFile = 10,
    };
    // Text fields' bevel and the room between it and the text.
    static constexpr int kBevel = 2;
    static constexpr int kPadX = 2;
    static constexpr int kPadY = 1;

    // Takes tag and attrs over.
    INPUT_DocElem(Tag* tag, TagAttr* attrs);
    ~INPUT_DocElem() override;

    void RelationSet(DrawingSurface* surface, Document* document) override;
    void geometry(DrawingSurface* surface) override;
    void draw(DrawingSurface* surface, bool refresh) override;
    bool IsActive() override;
    // Names the control in the query (its label); a control reacts to a
    // click through Click, never here: the result is false.
    bool Action(::Action action, UrlQuery* query) override;
    int Baseline() const override;

    DocElem* Element() override { return this; }
    const char* KindName() const override;
    bool Focusable() const override;
    void SetFocused(bool on) override;
    Reaction Click(int x, int y, unsigned modifiers) override;
    Reaction LabelClick() override;
    Reaction Key(PageKey key, const char* text, unsigned modifiers, DrawingSurface* surface, std::string* copied,
        bool* taken) override;
    bool TakesKey(PageKey key, unsigned modifiers) const override;
    void AppendEntries(std::vector<FormEntry>* entries, const FormControl* submitter) const override;
    bool IsSubmitButton() const override { return kind == kSubmit; }
    bool BlocksImplicitSubmission() const override { return kind == kText; }
    bool ValueMissing() const override;
    void Reset() override;
    ControlState State() const override;
    void Restore(const ControlState& state) override;
    void SetFile(const std::string& path) override;

    // The label: VALUE, else "Submit" or "Reset" for those buttons, the
    // file button's word for a file field, else "".
    const char* Text() const;
    // "name=value" in out, and a line saying what is submitted.
    void PrintState(std::string* out) const;
    // Switched on: a check or radio box that is checked; text and hidden
    // fields always.
    bool Activated() const { return activated; }
    // Text and password fields edit their text with the keys.
    bool TakesKeys() const { return kind == kText; }
    // The present value and switch become the state Reset restores.
    void RecordFirstState();
    // A text field's caret and selection (byte offsets into value).
    size_t Caret() const { return caret; }
    size_t Anchor() const { return anchor; }
    // Clicking a text field at x (from its left edge) puts the caret at
    // the character boundary nearest to it.
    void PlaceCaret(DrawingSurface* surface, int x, int y, bool extend) override;

    int kind = kText;
    bool password = false;
    std::string value;         // for text fields what was typed
    std::string placeholder;
    std::string file;          // a file field's chosen path ("" none)
    bool activated = false;    // switched on: it is submitted

private:
    // The part of the displayed text that fits the field, keeping the
    // caret in view; draws it with its selection and, when focused, the
    // caret.
    void DrawFieldText(DrawingSurface* surface, const Style* look);
    void DrawBox(DrawingSurface* surface, const Style* look);
    void DrawButton(DrawingSurface* surface, const Style* look, int bx, int bw, const char* label);
    // What the field shows for value[from..to): the bytes, or one bullet per
    // character of a password.
    std::string Shown(size_t from, size_t to) const;
    int TextWidth(DrawingSurface* surface, const std::string& s) const;
    // The look of the control's face (a clone of the inherited style).
    const Style* Look() const;

    std::string firstValue;      // the state Reset restores
    bool firstActivated = false;
    long maxLength = -1;         // MAXLENGTH of a text field; -1 none
    size_t caret = 0;            // byte offset into value
    size_t anchor = 0;           // the selection's other end
    size_t scroll = 0;           // first byte of value shown
    int textHeight = 0;          // of the control's font
    int boxSide = 0;             // a check or radio box
    int fileButton = 0;          // the file field's button width
    // The control's own look (black on grey for buttons, on white for
    // fields), owned; style stays the inherited one, so what follows the
    // control keeps its colours.
    std::unique_ptr<Style> controlStyle;
};
