#pragma once

// DocFormater: owns the elements of one displayed page and drives what
// happens to them: parse the resource into elements (tokenizer and tree
// builder), introduce them to the frame, lay them out, draw them, and find
// the link under the pointer. The page view queues event codes ('FORM',
// 'EXPO', 'EXND') and has Process handle them.
//
// Ownership: every element of the page, reached from lastAdded along
// sourcePrev; the script context. Thread: the window's thread; never
// shared.

#include "Engine/Base/Events.h"
#include "Engine/Base/RunArena.h"
#include "Engine/Forward.h"
#include "Engine/Html/DocEncoding.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Html/WordTable.h"
#include "Engine/Layout/PageKey.h"
#include "Engine/Reader/PlacedIndex.h"
#include "Engine/Script/ScriptHost.h"

#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class DocumentHost;
class INPUT_DocElem;
class InputReader;
class LIST_DocElem;
class StrDocElem;
class TagStack;

class DocFormater : public EventProcessor, public ScriptHost {
public:
    // Bits of mode.
    static constexpr int kModePre = 1;
    static constexpr int kModeNoBreak = 2;
    static constexpr int kModeComment = 4;
    // The size of the token buffers; longer text runs, quoted values and
    // script bodies grow their buffer and survive whole.
    static constexpr int kBufferSize = 10000;

    DocFormater();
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

    void parse_html(Resource* resource);
    // The document is shown by host (not owned): its elements measure and
    // draw on the host's surface and fill in its Document.
    void AttachToFrame(DocumentHost* host);
    // The host the document is shown by, or null before AttachToFrame.
    DocumentHost* Host() const { return host; }
    void format();
    void Draw(bool refresh);
    // A click on a text field also gives it the keyboard focus; a click
    // anywhere else takes the focus away.
    bool Select(int x, int y, Action action, UrlQuery* query);
    // The top of the element a fragment names: the first whose ID is name,
    // or an A whose NAME is name (exact comparison). False when there is
    // none or the page has not been laid out yet.
    bool FindAnchor(const char* name, int* y) const;
    bool IsFormatted() const { return formatted; }
    void Process(int code) override;
    // depth: how many script writes deep the text lies (1 for what a
    // script of the document itself writes).
    void InsertText(const char* text, int length, int depth = 1) override;
    // For the page's scripts: shown once attached to a frame, at the URL of
    // the frame's document; windows open through the frame.
    bool IsShown() const override;
    const Url* PageUrl() const override;
    bool OpenWindow(const char* url) override;

    // Keys: the focused field edits its text; Tab and Shift+Tab move the
    // focus along the page's fields in document order (from none to the
    // first or the last); Return in a field fills query with its form's
    // submission ("javascript:" actions are run here instead).
    enum class KeyResult {
        kIgnored,   // not for the page
        kUsed,      // taken, nothing changed
        kChanged,   // taken, the page must be drawn again
        kSubmit,    // query holds a submission to follow
    };
    KeyResult KeyDown(PageKey key, const char* text, UrlQuery* query);
    // The field with the keyboard focus, or null.
    INPUT_DocElem* FocusedField() const { return focused; }
    void Focus(INPUT_DocElem* field);

    // Limits drawing passes to the document area x, y, w, h (what the view
    // must repaint); elements wholly outside it are skipped. Until format()
    // has run after a change of the element list the whole page is drawn.
    void SetDrawArea(int x, int y, int w, int h);
    void ClearDrawArea();
    // The memory of the document's objects (for measurements).
    const RunArena& Arena() const { return runs; }
    // Whether drawing a part and hit tests go through the index of the
    // elements placed by the last format() (made when first needed).
    bool IndexReady();

    // Tree builder (also used by scripts and tests).
    void AddDocElem(DocElem* e);
    void AddTagDocElem(TagDocElem* e);
    bool CloseDocElem(const Tag* t);
    void ForceCloseHead();

    // Tokenizer.
    TagDocElem* html_parse_tag();
    void html_ctrlchar_alter(char* begin, char*& end);

    // The encoding to read the page in, chosen by the user for this page;
    // below 0 the page and its bytes decide (DocEncoding). Set before
    // parse_html.
    int32_t chosenEncoding = -1;
    // The resource is text/plain: shown as preformatted text, not parsed.
    bool plainText = false;
    // After parse_html: the encoding the page was read in, and why.
    uint32_t encoding = 0;
    DocEncoding::Source encodingSource = DocEncoding::kPreference;

    DocumentHost* host = nullptr;       // not owned
    DrawingSurface* surface = nullptr;  // not owned: the host's
    Document* document = nullptr;       // not owned: the host's
    std::unique_ptr<InputReader> inputReader;   // only during parse_html
    DocElem* root = nullptr;
    bool relationsDone = false;
    std::unique_ptr<JsCtx> jsCtx;
    DocElem* current = nullptr;     // not owned
    DocElem* lastAdded = nullptr;   // owns the whole chain along sourcePrev
    std::unique_ptr<TagStack> tagStack;   // only during parse_html
    int mode = 0;

    // CloseDocElem walks the element chain step by step instead of using
    // the index of open tags (same result; for tests that compare the two).
    bool walkSearch = false;
    // Select walks every element instead of using the index of placed
    // elements (same result; for tests that compare the two).
    bool walkHitTest = false;

private:
    static std::atomic<bool> processEnding;

    // A growable byte buffer, kept NUL-terminated on demand.
    struct Buffer {
        std::vector<char> data;
        size_t len = 0;
        Buffer() : data(kBufferSize) {}
        void Push(char c)
        {
            if (len + 1 >= data.size())
                data.resize(data.size() * 2);
            data[len++] = c;
        }
        void Reserve(size_t extra)
        {
            while (len + extra + 1 >= data.size())
                data.resize(data.size() * 2);
        }
        char* Str()
        {
            data[len] = '\0';
            return data.data();
        }
        void Clear() { len = 0; }
    };

    void AddText();
    // A run that touches no other (messages of the reader).
    void AddRunApart(const char* s, size_t n);
    void AddLineBreak();   // in preformatted text
    void PushTab();        // spaces to the next tab stop of the line
    size_t TextColumns();  // characters of the pending text
    void SpaceSeen();      // white space between runs
    void ReadHtml();
    void ReadPlainText();
    void HandleTag(TagDocElem* e);
    void TrackList(TagDocElem* e);
    void HandleClosing(TagDocElem* e);
    void HandleOpening(TagDocElem* e);
    void ReadScriptBody();
    void DeleteElements();
    // Runs url when it is a "javascript:" link (true), with what started it.
    bool RunScriptLink(const char* url);
    // The fields that take keys, in document order.
    std::vector<INPUT_DocElem*> KeyFields() const;

    INPUT_DocElem* focused = nullptr;   // not owned

    // The elements of the last layout in walk order, recorded by format();
    // their rows are indexed when drawing a part or a hit test first needs
    // them.
    PlacedIndex placed;
    bool placedUnusable = false;    // the links no longer follow the walk the index recorded
    bool formatted = false;         // laid out since the last change of the list
    size_t elementCount = 0;
    // The hit test's step for element e, with the walk's candidate: whether
    // the walk ends there (hit: Action accepted; or a text field clicked).
    bool SelectStep(DocElem* e, int x, int y, Action action, UrlQuery* query, DocElem*& candidate,
        INPUT_DocElem*& clickedField, bool& hit);
    bool hasDrawArea = false;
    int areaTop = 0;
    int areaBottom = 0;

    std::vector<LIST_DocElem*> openLists;   // innermost last; not owned
    StrDocElem* lastRun = nullptr;   // the run the next one would touch; not owned
    bool tagAfterRun = false;        // a tag came after lastRun
    size_t preColumn = 0;    // characters of the preformatted line in runs already added
    size_t textCounted = 0;  // bytes of the pending text whose characters are counted
    size_t textColumns = 0;  // and how many characters they are
    bool afterCR = false;    // the last byte read was a carriage return
    bool preStart = false;   // right after a PRE tag
    RunArena runs;   // the memory of the elements, tags and attributes read
    AttrValueCache attrValues;   // during parse_html
    WordTable words;             // during parse_html
    Buffer text;    // pending text run
    Buffer token;   // tag tokens, quoted values, script bodies
    // The closing search without walking the chain. The search visits the
    // elements of the document's open chain (those not inside a closed
    // element) from the newest back, and accepts the first opening tag of
    // the same name without children. Those tags are kept here in the order
    // they were appended, with counts per name; a successful close takes
    // every newer one into the closed element, so it leaves the chain.
    bool WalkClose(const Tag* t);
    void TrackOpen(TagDocElem* e);
    void Enclosed(DocElem* opener);
    int* OpenCount(const Tag* t);
    std::vector<TagDocElem*> openTags;   // not owned
    std::vector<int> openKnown;          // by tag-table record
    std::unordered_map<std::string, int> openUnknown;   // by upper-case name
};
