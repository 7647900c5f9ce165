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
#include "Engine/Layout/PageKey.h"
#include "Engine/Reader/DocTokenizer.h"
#include "Engine/Reader/DocTreeBuilder.h"
#include "Engine/Reader/FieldFocus.h"
#include "Engine/Reader/PlacedIndex.h"
#include "Engine/Script/ScriptHost.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class DocumentHost;
class INPUT_DocElem;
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
    // DocEncoding), and as text/plain (preformatted, not parsed).
    void SetChosenEncoding(int32_t encoding) { chosenEncoding = encoding; }
    void SetPlainText(bool plain) { plainText = plain; }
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
    // A click on a text field also gives it the keyboard focus; a click
    // anywhere else takes the focus away.
    bool Select(int x, int y, Action action, UrlQuery* query);
    // The top of the element a fragment names: the first whose ID is name,
    // or an A whose NAME is name (exact comparison). False when there is
    // none or the page has not been laid out yet.
    bool FindAnchor(const char* name, int* y) const;
    bool IsFormatted() const { return Formatted(); }
    void Process(int code) override;

    // For the page's scripts. depth: how many script writes deep the text
    // lies (1 for what a script of the document itself writes). Shown once
    // attached to a frame, at the URL of the frame's document; windows open
    // through the frame.
    void InsertText(const char* text, int length, int depth = 1) override;
    bool IsShown() const override;
    const Url* PageUrl() const override;
    bool OpenWindow(const char* url) override;
    // The script context of the last parse, or null (scripts off).
    JsCtx* Script() const { return jsCtx.get(); }

    // Keys: the focused field edits its text; Tab and Shift+Tab move the
    // focus along the page's fields; Return in a field fills query with its
    // form's submission ("javascript:" actions are run here instead).
    using KeyResult = FieldFocus::KeyResult;
    KeyResult KeyDown(PageKey key, const char* text, UrlQuery* query);
    // The field with the keyboard focus, or null.
    INPUT_DocElem* FocusedField() const { return focus.Focused(); }
    void Focus(INPUT_DocElem* field) { focus.Focus(field); }

    // Limits drawing passes to the document area x, y, w, h (what the view
    // must repaint); elements wholly outside it are skipped. Until format()
    // has run after a change of the element list the whole page is drawn.
    void SetDrawArea(int x, int y, int w, int h);
    void ClearDrawArea();
    // The page's styles when its style sheets are used (the preference
    // "Use style sheets" when it was read), else null.
    const PageStyles* Styles() const { return styles.get(); }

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
    // Runs url when it is a "javascript:" link (true), with what started it.
    bool RunScriptLink(const char* url);
    // The hit test's step for element e, with the walk's candidate: whether
    // the walk ends there (hit: Action accepted; or a text field clicked).
    bool SelectStep(DocElem* e, int x, int y, Action action, UrlQuery* query, DocElem*& candidate,
        INPUT_DocElem*& clickedField, bool& hit);

    // The memory of the elements, tags and attributes read; declared first,
    // so that it goes last.
    RunArena runs;
    std::unique_ptr<DocTreeBuilder> builder;
    DocTokenizer tokenizer{&runs};
    std::unique_ptr<JsCtx> jsCtx;
    FieldFocus focus;
    int32_t chosenEncoding = -1;
    bool plainText = false;
    bool useStyleSheets = false;        // for the page last read
    std::unique_ptr<PageStyles> styles;
    int styledWidth = 0;                // the view's size the page was styled for
    int styledHeight = 0;
    bool restyleAsked = false;

    DocumentHost* host = nullptr;       // not owned
    DrawingSurface* surface = nullptr;  // not owned: the host's
    Document* document = nullptr;       // not owned: the host's
    bool relationsDone = false;

    // The elements of the last layout in walk order, recorded by format();
    // their rows are indexed when drawing a part or a hit test first needs
    // them.
    PlacedIndex placed;
    bool placedUnusable = false;    // the links no longer follow the walk the index recorded
    bool formatted = false;         // format() has run ...
    size_t formattedCount = 0;      // ... over this many elements
    bool hasDrawArea = false;
    int areaTop = 0;
    int areaBottom = 0;
};
