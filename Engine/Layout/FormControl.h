#pragma once

// FormControl: what every control of a form is besides its element: a
// name, the DISABLED, READONLY and REQUIRED flags, the form it belongs to,
// and what the page asks of it: to be clicked (or its label clicked), to
// take keys while it has the keyboard focus, to say what it adds to a
// submission, to go back to its first state, and to give its state to the
// page's history and take it back. A control that shows something over
// the page (an open drop-down list) draws it last and is hit first.
//
// The control's element is drawn and laid out as any element; FormControl
// is its second base (INPUT_DocElem, SELECT_DocElem, TEXTAREA_DocElem,
// BUTTON_DocElem, ImageInputDocElem).
//
// Thread: the window's, like every element.

#include "Engine/Forward.h"
#include "Engine/Layout/PageKey.h"
#include "Engine/Loading/FormBody.h"

#include <string>
#include <vector>

class FORM_DocElem;

// A control's state as the history keeps it for Back and Forward.
struct ControlState {
    std::string kind;            // the control's KindName
    std::string name;
    std::string value;           // typed text, a chosen file's path
    bool on = false;             // a check or radio box
    std::vector<bool> chosen;    // the options of a list
};

class FormControl {
public:
    // What a click or a key asks of the page.
    enum class Reaction {
        kNone,             // nothing changed
        kRedraw,           // the control changed: the page is drawn again
        kSubmit,           // the form is sent with this control as the button pressed
        kImplicitSubmit,   // Return in a field: the form's first button, or the form itself
        kReset,            // the form's controls go back to their first state
        kChooseFile,       // a file is to be chosen for the control
    };

    virtual ~FormControl();

    virtual DocElem* Element() = 0;
    // "TEXT", "SELECT", ... for traces and kept states.
    virtual const char* KindName() const = 0;

    // Whether Tab stops on it and a click gives it the keyboard focus.
    virtual bool Focusable() const { return !disabled; }
    virtual void SetFocused(bool on) { focused = on; }
    bool Focused() const { return focused; }

    // A click at x, y, in pixels from the control's top left corner.
    virtual Reaction Click(int x, int y, unsigned modifiers) = 0;
    // A click at x, y (from the control's top left) in a text field puts
    // the caret there (extend: the selection grows to it).
    virtual void PlaceCaret(DrawingSurface* surface, int x, int y, bool extend)
    {
        (void)surface, (void)x, (void)y, (void)extend;
    }
    // What a click on one of its labels does (a check box toggles, a
    // button is pressed); the label also gives it the focus.
    virtual Reaction LabelClick() { return Reaction::kNone; }
    // A key while the control has the focus. *taken tells whether the key
    // was the control's, even when it changed nothing (Left at the start
    // of a field must not scroll the page); copied receives the text Copy
    // and Cut take.
    virtual Reaction Key(PageKey key, const char* text, unsigned modifiers, DrawingSurface* surface,
        std::string* copied, bool* taken);
    // Whether the focused control takes key with these modifiers, so that
    // the window's shortcuts leave it to the control.
    virtual bool TakesKey(PageKey key, unsigned modifiers) const;

    // What it adds to a submission whose button is submitter (null when
    // none was pressed).
    virtual void AppendEntries(std::vector<FormEntry>* entries, const FormControl* submitter) const = 0;
    // A button that submits its form (the first is the form's default).
    virtual bool IsSubmitButton() const { return false; }
    // A text field: Return in the only one of a form without a submit
    // button sends the form.
    virtual bool BlocksImplicitSubmission() const { return false; }
    // REQUIRED and nothing given: the form is not sent.
    virtual bool ValueMissing() const { return false; }
    // Whether a value holds more than one line (a warning may ask about it).
    virtual bool MultiLine() const { return false; }
    virtual void Reset() = 0;
    virtual ControlState State() const;
    // Takes a state this control gave (same kind and name).
    virtual void Restore(const ControlState& state);

    // Something drawn over the page (an open drop-down list).
    virtual bool HasOverlay() const { return false; }
    virtual void DrawOverlay(DrawingSurface* surface) { (void)surface; }
    // x, y in document pixels.
    virtual bool OverlayContains(int x, int y) const;
    virtual Reaction OverlayClick(int x, int y);
    virtual void CloseOverlay() {}
    // A file chosen for a file field.
    virtual void SetFile(const std::string& path) { (void)path; }

    // Reads NAME, ID, DISABLED, READONLY and REQUIRED.
    void ReadCommonAttributes(const TagAttr* attrs);
    // Finds the form the control self belongs to (the nearest enclosing
    // one, or the open form before it) and registers with it; with report,
    // says so on standard error when there is none (controls outside forms
    // are common for scripts: only INPUT reports it).
    void JoinForm(DocElem* self, bool report = false);
    // What a person is told the control is called: NAME, else ID, else
    // the kind.
    std::string UserName() const;

    // The ring around a focused control's box x, y, w, h (drawn one pixel
    // outside it).
    static void DrawFocusRing(DrawingSurface* surface, int x, int y, int w, int h);
    // The text of the content chain starting at first, hidden from the
    // flow: its runs, a blank where white space parted them (and a line
    // feed for a line break, with lines).
    static std::string ContentText(const DocElem* first, bool lines);
    // Where text of height textHeight is drawn (the DrawString argument)
    // so that its glyphs fill the rows from top.
    static int TextPen(int top, int textHeight) { return top + textHeight - textHeight / 5 + 3; }

    std::string name;
    std::string idValue;   // ID, for labels
    bool disabled = false;
    bool readOnly = false;
    bool required = false;
    FORM_DocElem* form = nullptr;   // not owned

protected:
    bool focused = false;
};
