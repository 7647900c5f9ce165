#pragma once

// SELECT_DocElem: a selection list, drawn by the engine as its other
// controls are. Without MULTIPLE and with SIZE 1 (or none) it is a
// drop-down: a box showing the chosen option with an arrow, which a click,
// Space or Alt+Down opens into a list below it, drawn over the page, where
// the pointer or the arrows and Return choose and Escape closes. With
// MULTIPLE or a SIZE above 1 it is a list box of SIZE rows (4 for MULTIPLE
// without SIZE) where a click chooses one option, Ctrl+click adds or
// removes one and Shift+click a range (MULTIPLE only), as do the arrows with
// Shift and Space.
//
// The options are read from its content when the document is attached
// (OPTION: VALUE, else its text; SELECTED, DISABLED, LABEL; OPTGROUP:
// LABEL as a heading, DISABLED for its options); the content then leaves
// the flow. A SELECT never closed takes the options that follow it.
// Submitted as name=value for each chosen option, in document order.
//
// Thread: the window's thread, like every element.

#include "Engine/Layout/FormControl.h"
#include "Engine/Layout/TagDocElem.h"

#include <memory>
#include <string>
#include <vector>

class SELECT_DocElem : public TagDocElem, public FormControl {
public:
    struct Option {
        std::string label;
        std::string value;
        bool selected = false;
        bool firstSelected = false;   // what Reset restores
        bool disabled = false;
        bool heading = false;         // an OPTGROUP's label: never chosen
        bool inGroup = false;         // indented under a heading
        bool hasValue = false;        // VALUE given (else the value is the text)
    };
    // Rows an open drop-down list shows at most (it scrolls past them).
    static constexpr int kOpenRows = 20;

    // Takes tag and attrs over.
    SELECT_DocElem(Tag* tag, TagAttr* attrs);
    ~SELECT_DocElem() override;

    void RelationSet(DrawingSurface* surface, Document* document) override;
    void geometry(DrawingSurface* surface) override;
    void draw(DrawingSurface* surface, bool refresh) override;
    bool IsActive() override { return true; }
    DocElem* Hides() const override { return hidden; }
    int Baseline() const override;

    DocElem* Element() override { return this; }
    const char* KindName() const override { return "SELECT"; }
    void SetFocused(bool on) override;
    Reaction Click(int x, int y, unsigned modifiers) override;
    Reaction LabelClick() override { return Reaction::kRedraw; }
    Reaction Key(PageKey key, const char* text, unsigned modifiers, DrawingSurface* surface, std::string* copied,
        bool* taken) override;
    bool TakesKey(PageKey key, unsigned modifiers) const override;
    void AppendEntries(std::vector<FormEntry>* entries, const FormControl* submitter) const override;
    bool ValueMissing() const override;
    void Reset() override;
    ControlState State() const override;
    void Restore(const ControlState& state) override;
    bool HasOverlay() const override { return open; }
    void DrawOverlay(DrawingSurface* surface) override;
    bool OverlayContains(int x, int y) const override;
    Reaction OverlayClick(int x, int y) override;
    void CloseOverlay() override { open = false; }

    bool IsListBox() const { return listBox; }
    bool IsOpen() const { return open; }
    bool Multiple() const { return multiple; }
    const std::vector<Option>& Options() const { return options; }
    // The index of the first chosen option, or -1.
    int Chosen() const;
    // The option the keys move (the highlighted row of an open list, the
    // current row of a list box).
    int Current() const { return current; }
    // The open list's box in document pixels.
    void ListBox(int* lx, int* ly, int* lw, int* lh) const;

    DocElem* hidden = nullptr;   // not owned: the content taken out of the flow

private:
    // Reads the options of the content chain from first (a SELECT's
    // children), or of the siblings after it while they are options.
    void ReadOptions(DocElem* first, bool siblings);
    // The next option that can be chosen from i in steps of step (+1, -1),
    // or i itself when there is none; from -1 (or n) the first (last).
    int Step(int i, int step) const;
    void ChooseOnly(int i);
    void ChooseRange(int from, int to);
    // Keeps row i in view of the rows shown from *top.
    void ShowRow(int i, int rows, int* top) const;
    void DrawRows(DrawingSurface* surface, int left, int top, int width, int first, int rows, bool overlay);
    // What typing a character does: the next option whose label starts
    // with it.
    int Find(const char* text) const;

    std::vector<Option> options;
    bool multiple = false;
    bool listBox = false;
    int rows = 1;          // a list box's rows
    int rowHeight = 0;
    int textHeight = 0;
    int arrowWidth = 0;
    int listWidth = 0;     // the open list's width
    int indent = 0;        // of options under a heading
    int top = 0;           // the first row a list box shows
    int openTop = 0;       // the first row the open list shows
    int current = -1;
    int anchorRow = -1;    // where a Shift range starts
    bool open = false;
    std::unique_ptr<Style> controlStyle;
};
