#pragma once

// DocFormater: owns the elements of one displayed page and drives what
// happens to them: reads the resource into elements (its tokenizer hands
// the tokens to its tree builder), introduces them to the frame that shows
// them, lays them out, draws them, finds the link under the pointer and
// passes keys to the page's fields. The page view queues event codes
// ('FORM', 'EXPO', 'EXND') and has Process handle them.
//
// Ownership: every element of the page (linked by its tree builder, reached
// from LastAdded along sourcePrev) and the arena they live in; the script
// context. Thread: the window's thread; never shared.

#include "Engine/Base/Events.h"
#include "Engine/Base/RunArena.h"
#include "Engine/Forward.h"
#include "Engine/Html/DocEncoding.h"
#include "Engine/Layout/FormControl.h"
#include "Engine/Layout/PageKey.h"
#include "Engine/Reader/DocTokenizer.h"
#include "Engine/Reader/DocTreeBuilder.h"
#include "Engine/Reader/FieldFocus.h"
#include "Engine/Reader/PageFind.h"
#include "Engine/Reader/PageSelection.h"
#include "Engine/Reader/PageText.h"
#include "Engine/Reader/PlacedIndex.h"
#include "Engine/Reader/PointerShape.h"
#include "Engine/Script/ScriptHost.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DocumentHost;
class IMG_DocElem;
class INPUT_DocElem;
class LABEL_DocElem;
class PageStyles;

class DocFormater : public EventProcessor, public ScriptHost {
public:
    DocFormater();
    // A formatter whose elements are linked by builder (a test's variant,
    // to compare it with the usual one).
    explicit DocFormater(std::unique_ptr<DocTreeBuilder> builder);
    // Destroys every element, last made first, then the script context.
    // Once the process is ending (ProcessEnding) the elements, whose
    // destruction would only give memory back, are left to the system,
    // unless the unread-attribute trace (bit 0x40000) is on.
    ~DocFormater() override;
    // The application has left its loop: documents that go away from now on
    // need not free their memory one element at a time.
    static void ProcessEnding() { processEnding.store(true, std::memory_order_relaxed); }
    DocFormater(const DocFormater&) = delete;
    DocFormater& operator=(const DocFormater&) = delete;

    // How the next parse_html reads its resource: in the encoding the user
    // chose for the page (below 0: the page and its bytes decide,
    // DocEncoding), as text/plain (preformatted, not parsed), and as a
    // page the browser made itself (laid out without style sheets).
    void SetChosenEncoding(int32_t encoding) { chosenEncoding = encoding; }
    void SetPlainText(bool plain) { plainText = plain; }
    void SetOwnPage(bool own) { ownPage = own; }
    // A preview of a page still arriving is read without its scripts: they
    // run once, when the whole page is read.
    void SetRunsScripts(bool run) { runsScripts = run; }
    void parse_html(Resource* resource);
    // After parse_html: the encoding the page was read in, and why.
    uint32_t Encoding() const { return tokenizer.Encoding(); }
    DocEncoding::Source EncodingSource() const { return tokenizer.EncodingSource(); }

    // The document is shown by host (not owned): its elements measure and
    // draw on the host's surface and fill in its Document.
    void AttachToFrame(DocumentHost* host);
    // The host the document is shown by, or null before AttachToFrame.
    DocumentHost* Host() const { return host; }
    // Whether the elements have been introduced to a frame (RelationSet).
    bool RelationsDone() const { return relationsDone; }
    void format();
    void Draw(bool refresh);
    // The hit test: a click or a pointer move at document point x, y with
    // modifiers held. A link under the point, or a form submitted by the
    // click, fills query (true). A click on a form control clicks it and
    // gives it the keyboard focus (a click on a label does so for its
    // control), a click anywhere else takes the focus away; while a
    // drop-down list is open a click chooses from it or closes it.
    bool Select(int x, int y, Action action, UrlQuery* query, unsigned modifiers = 0);
    // The pointer's shape where the last move was: a link's cursor as its
    // styles say (a hand when they leave it to the browser), the arrow
    // elsewhere.
    PointerShape Pointer() const { return pointer; }
    // What the status bar says of a link to query on page (may be null):
    // "link to " and the absolute location.
    static std::string LinkText(const UrlQuery* query, const Url* page);
    // What lies under the document point x, y, for context menus and the
    // pointer's shape; finding it changes nothing (no status text, no
    // focus).
    struct PointInfo {
        std::string link;                 // the HREF of the link there, as written; empty for none
        IMG_DocElem* picture = nullptr;   // not owned: the picture there
        bool text = false;                // a text run there
        bool control = false;             // a form control there
    };
    PointInfo WhatIsAt(int x, int y);
    // Calls box for the content of each link (its text runs and pictures,
    // in an A with an HREF) that reaches rows top..bottom, with the HREF as
    // written and the content's box.
    void LinkBoxes(int top, int bottom, const std::function<void(const char* href, int x, int y, int w, int h)>& box);
    // Whether Draw highlights the selection and the search (not on paper).
    void SetHighlightsShown(bool shown) { highlightsShown = shown; }
    // The top of the element a fragment names: the first whose ID is name,
    // or an A whose NAME is name (exact comparison). False when there is
    // none or the page has not been laid out yet.
    bool FindAnchor(const char* name, int* y) const;
    bool IsFormatted() const { return Formatted(); }
    void Process(int code) override;

    // For the page's scripts. depth: how many script writes deep the text
    // lies (1 for what a script of the document itself writes). Shown once
    // attached to a frame, at the URL of the frame's document; windows open
    // and status texts show through the frame (a text said while the page
    // is read shows once it is attached).
    void InsertText(const char* text, int length, int depth = 1) override;
    bool IsShown() const override;
    const Url* PageUrl() const override;
    bool OpenWindow(const char* url) override;
    void ShowStatus(const char* text) override;
    // The script context of the last parse, or null (scripts off).
    JsCtx* Script() const { return jsCtx.get(); }

    // Keys: the focused control takes its keys (a field edits its text, a
    // box toggles on Space, a list moves its choice); Tab and Shift+Tab
    // move the focus along the page's controls and links; Return in a
    // field, or on a button or a focused link, fills query with what it
    // leads to ("javascript:" actions are run here instead). copied
    // receives what Copy and Cut take from a field.
    enum class KeyResult {
        kIgnored,   // not for the page
        kUsed,      // taken, nothing changed
        kChanged,   // taken, the page must be drawn again
        kSubmit,    // query holds a location to follow
    };
    KeyResult KeyDown(PageKey key, const char* text, UrlQuery* query, unsigned modifiers = 0,
        std::string* copied = nullptr);
    // Whether the focused control or link takes key with modifiers (so the
    // window's shortcuts must leave it to the page).
    bool TakesKey(PageKey key, unsigned modifiers) const;
    // The control or link with the keyboard focus, or null.
    DocElem* FocusedField() const { return focus.Focused(); }
    void Focus(DocElem* e) { focus.Focus(e); }

    // A file field clicked or pressed asks for a file: its NAME, once
    // (false when none asks). The frame asks the person outside the
    // formatter's calls, then hands the answer to ChosenFile.
    bool TakeFileRequest(std::string* field);
    // The file chosen for the field that asked last.
    void ChosenFile(const std::string& path);
    // Sets every file field named name to the file at path; how many there
    // were.
    int SetFileField(const char* name, const std::string& path);
    // The state of every form control, in document order, and back: a
    // state is taken by the control at its place when kind and name agree.
    std::vector<ControlState> FormState() const;
    void RestoreFormState(const std::vector<ControlState>& states);

    // Limits drawing passes to the document area x, y, w, h (what the view
    // must repaint); elements wholly outside it are skipped. Until format()
    // has run after a change of the element list the whole page is drawn.
    void SetDrawArea(int x, int y, int w, int h);
    void ClearDrawArea();
    // The page's styles when its style sheets are used (the preference
    // "Use style sheets" when it was read), else null.
    const PageStyles* Styles() const { return styles.get(); }

    // The page's text as the last layout placed it, built when first asked
    // for after a layout (empty before one); the selection in it and the
    // search on it, which Draw highlights. The search follows each new
    // layout; the selection is dropped when the elements change.
    const PageText& Text();
    PageSelection& Selection() { return selection; }
    PageFind& Find() { return find; }
    // The selected text and the same as HTML, for the clipboard.
    std::string SelectedText();
    std::string SelectedHtml();

    // The memory of the document's objects (for measurements).
    const RunArena& Arena() const { return runs; }
    // Whether drawing a part and hit tests go through the index of the
    // elements placed by the last format() (made when first needed).
    bool IndexReady();

    // The first element of the document, or null; the element made last.
    DocElem* Root() const { return builder->Root(); }
    DocElem* LastAdded() const { return builder->LastAdded(); }
    // The tree builder, for tests that build a document by hand.
    DocTreeBuilder& Builder() { return *builder; }

protected:
    // Whether hit tests may go through the index of placed elements; a
    // test's formatter walks every element instead, to compare the two.
    virtual bool HitTestsUseIndex() const { return true; }

private:
    static std::atomic<bool> processEnding;

    void DeleteElements();
    // The document's band at the start of a pass, width pixels wide.
    void ResetDocumentBand(DocElem* root, int width);
    // Laid out since the last change of the element list.
    bool Formatted() const { return formatted && formattedCount == builder->ElementCount(); }
    // Draws the search's matches and the selection over the page.
    void DrawHighlights();
    // Runs url when it is a "javascript:" link (true), with what started it.
    bool RunScriptLink(const char* url);
    // What the hit test found at the point.
    struct Hit {
        DocElem* candidate = nullptr;     // the walk's active element
        FormControl* control = nullptr;   // a control under the point
        LABEL_DocElem* label = nullptr;   // a label under the point
        DocElem* under = nullptr;         // the last element under the point
        bool hit = false;                 // Action filled the query
    };
    // The hit test's step for element e: whether the walk ends there (a
    // hit, a control or a label).
    bool SelectStep(DocElem* e, int x, int y, Action action, UrlQuery* query, Hit& found);
    // Does what a control's click or key asks of the page; true when
    // query now holds a submission (or is left without a URL by a form
    // that has none). A refused submission says why in the status bar.
    bool React(FormControl* control, FormControl::Reaction reaction, UrlQuery* query);
    // The ring around a focused link and an open list, over the page.
    void DrawFocus(bool refresh);

    // The memory of the elements, tags and attributes read; declared first,
    // so that it goes last.
    RunArena runs;
    std::unique_ptr<DocTreeBuilder> builder;
    DocTokenizer tokenizer{&runs};
    std::unique_ptr<JsCtx> jsCtx;
    std::string scriptStatus;   // said by the scripts before the page was attached
    FieldFocus focus;
    int32_t chosenEncoding = -1;
    bool plainText = false;
    bool runsScripts = true;
    bool ownPage = false;
    bool useStyleSheets = false;        // for the page last read
    std::unique_ptr<PageStyles> styles;
    int styledWidth = 0;                // the view's size the page was styled for
    int styledHeight = 0;
    bool restyleAsked = false;
    PointerShape pointer = PointerShape::kArrow;
    FormControl* fileRequest = nullptr;   // not owned: the file field asking
    FormControl* fileAsked = nullptr;     // not owned: the one the answer is for

    DocumentHost* host = nullptr;       // not owned
    DrawingSurface* surface = nullptr;  // not owned: the host's
    Document* document = nullptr;       // not owned: the host's
    bool relationsDone = false;

    // The elements of the last layout in walk order, recorded by format();
    // their rows are indexed when drawing a part or a hit test first needs
    // them.
    PlacedIndex placed;
    PageText text;
    bool textReady = false;         // text follows the last layout
    bool highlightsShown = true;
    PageSelection selection;
    PageFind find;
    bool placedUnusable = false;    // the links no longer follow the walk the index recorded
    bool formatted = false;         // format() has run ...
    size_t formattedCount = 0;      // ... over this many elements
    bool hasDrawArea = false;
    int areaTop = 0;
    int areaBottom = 0;
};
