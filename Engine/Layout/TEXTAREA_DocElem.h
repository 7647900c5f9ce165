#pragma once

// TEXTAREA_DocElem: a multi-line text field of ROWS lines of COLS average
// characters (2 x 20 without them) in the fixed-width font, inside a
// sunken bevel. Its content is its first text (read as preformatted text:
// references replaced, the line break right after the tag dropped). The
// text wraps softly at the field's width; the field scrolls to keep the
// caret in view and shows a bar when the text is longer than it.
//
// It edits as a one-line field does (FieldKeys), and Return breaks the
// line, Up and Down move between the lines shown, Home and End go to the
// start and end of the line shown (Ctrl: of the text), Page Up and Page
// Down move by the rows shown. MAXLENGTH, READONLY, DISABLED, REQUIRED and
// PLACEHOLDER are honoured. Submitted with CR LF line ends.
//
// Thread: the window's thread, like every element.

#include "Engine/Layout/FormControl.h"
#include "Engine/Layout/TagDocElem.h"

#include <memory>
#include <string>
#include <vector>

class TEXTAREA_DocElem : public TagDocElem, public FormControl {
public:
    static constexpr int kBevel = 2;
    static constexpr int kPadX = 2;
    static constexpr int kPadY = 1;
    // The width of the bar shown when the text is longer than the field.
    static constexpr int kBarWidth = 8;

    // Takes tag and attrs over.
    TEXTAREA_DocElem(Tag* tag, TagAttr* attrs);
    ~TEXTAREA_DocElem() override;

    void RelationSet(DrawingSurface* surface, Document* document) override;
    void geometry(DrawingSurface* surface) override;
    void draw(DrawingSurface* surface, bool refresh) override;
    bool IsActive() override { return true; }
    DocElem* Hides() const override { return hidden; }
    int Baseline() const override;

    DocElem* Element() override { return this; }
    const char* KindName() const override { return "TEXTAREA"; }
    void SetFocused(bool on) override;
    Reaction Click(int x, int y, unsigned modifiers) override;
    void PlaceCaret(DrawingSurface* surface, int x, int y, bool extend) override;
    Reaction LabelClick() override { return Reaction::kRedraw; }
    Reaction Key(PageKey key, const char* text, unsigned modifiers, DrawingSurface* surface, std::string* copied,
        bool* taken) override;
    bool TakesKey(PageKey key, unsigned modifiers) const override;
    void AppendEntries(std::vector<FormEntry>* entries, const FormControl* submitter) const override;
    bool BlocksImplicitSubmission() const override { return false; }
    bool ValueMissing() const override { return required && !disabled && value.empty(); }
    bool MultiLine() const override { return value.find('\n') != std::string::npos; }
    void Reset() override;
    ControlState State() const override;
    void Restore(const ControlState& state) override;

    // The byte offsets where the rows shown start, for the field's width
    // (measured on surface when it has changed since the last call).
    const std::vector<size_t>& Rows(DrawingSurface* surface);
    size_t Caret() const { return caret; }
    size_t Anchor() const { return anchor; }
    int TopRow() const { return topRow; }

    std::string value;   // LF line ends
    std::string placeholder;
    DocElem* hidden = nullptr;   // not owned: the content taken out of the flow

private:
    void Changed() { revision++; }
    int RowOf(size_t offset) const;
    // The end of row r without its line break.
    size_t RowEnd(size_t r) const;
    int Width(DrawingSurface* surface, size_t from, size_t to) const;
    // The offset in row r nearest to px pixels from the text's left edge.
    size_t OffsetAt(DrawingSurface* surface, size_t r, int px) const;
    void KeepCaretShown();
    int TextRoom() const;

    std::string firstValue;
    long maxLength = -1;
    size_t caret = 0;
    size_t anchor = 0;
    int rows = 2;
    int lineHeight = 0;
    int topRow = 0;
    int goalX = -1;              // where Up and Down aim, kept across them
    unsigned revision = 0;       // of value
    unsigned wrappedRevision = ~0u;
    int wrappedRoom = -1;
    std::vector<size_t> rowStarts{0};
    std::unique_ptr<Style> controlStyle;
};
