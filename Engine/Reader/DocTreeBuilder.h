#pragma once

// DocTreeBuilder: links the elements of a document as its tokens arrive.
// Each element is appended behind the insertion point (current); a closing
// tag closes the nearest open element of its name without children (the
// chain behind it becomes the opener's children); the stack of open tags
// applies the implicit-closing rules (table cells, rows and sections,
// duplicates, a missing TR, DT); list items are numbered by the innermost
// open list.
//
// Ownership: none of the elements, which its formatter destroys (from
// LastAdded along sourcePrev); the open-tag stack while a document is
// read. Thread: the window's.

#include "Engine/Forward.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class DocTokenizer;
class LIST_DocElem;
class RunArena;
class TagStack;
struct TagInfo;

class DocTreeBuilder {
public:
    DocTreeBuilder();
    virtual ~DocTreeBuilder();
    DocTreeBuilder(const DocTreeBuilder&) = delete;
    DocTreeBuilder& operator=(const DocTreeBuilder&) = delete;

    // A document is read: the elements it makes itself come from arena,
    // and tokenizer learns where preformatted and unbroken text start and
    // end (neither owned).
    void Begin(RunArena* arena, DocTokenizer* tokenizer);
    // The document is read: the tags still open are dropped (with implied
    // ends, closed there).
    void End();
    // Whether elements end where browsers end them without their closing
    // tags (for the page's style sheets, whose boxes need the elements'
    // content): a paragraph where a block starts, a list item where the
    // next item of its list starts, a definition term or description at
    // the next one, any element left open at the end of the document. Off,
    // the tree is built as the built-in layout expects it.
    void SetImpliedEnds(bool on) { impliedEnds = on; }

    // Tokens. Text runs come as the elements that show them (AddDocElem).
    // A line break in preformatted text:
    void AddLineBreak();
    // A tag read whole (tag and attrs taken over): its element, made by the
    // element factory, goes through the tree-building rules.
    void AddTag(Tag* tag, TagAttr* attrs);
    // An svg element read whole: its tag and attributes (taken over) and
    // its markup, an SVG document of its own.
    void AddSvg(Tag* tag, TagAttr* attrs, std::string markup);
    // The PRE a text/plain page is shown in, around its text.
    void BeginPlainText();
    void EndPlainText();

    // Appending and closing; tests also build trees with them.
    void AddDocElem(DocElem* e);
    void AddTagDocElem(TagDocElem* e);
    bool CloseDocElem(const Tag* t);
    void ForceCloseHead();

    // The first element of the document, or null.
    DocElem* Root() const { return root; }
    // The element appended last: every element is reached from it along
    // sourcePrev.
    DocElem* LastAdded() const { return lastAdded; }
    // Elements appended since the last Clear.
    size_t ElementCount() const { return elementCount; }
    // Forgets every element (their owner has destroyed them).
    void Clear();

protected:
    // What the closing tag t closes, searched without walking the chain:
    // the index of open tags answers as the walk along the chain would, and
    // the walk decides what it cannot. A test replaces it with the walk
    // alone, to compare the two.
    virtual bool CloseOpener(const Tag* t);
    // The search step by step along the chain from current.
    bool WalkClose(const Tag* t);

private:
    void HandleTag(TagDocElem* e);
    void HandleClosing(TagDocElem* e);
    void HandleOpening(TagDocElem* e);
    // With implied ends: what the opening tag of info closes.
    void CloseImplied(const TagInfo* info);
    // Closes the open tags down to and with the topmost of the records in
    // targets, unless one of stops lies above it.
    void CloseDownTo(const TagInfo* const* targets, size_t targetCount, const TagInfo* const* stops,
        size_t stopCount);
    void TrackList(TagDocElem* e);

    // The index of open tags. The closing search visits the elements of the
    // document's open chain (those not inside a closed element) from the
    // newest back, and accepts the first opening tag of the same name
    // without children. Those tags are kept here in the order they were
    // appended, with counts per name; a successful close takes every newer
    // one into the closed element, so it leaves the chain.
    void TrackOpen(TagDocElem* e);
    void Enclosed(DocElem* opener);
    int* OpenCount(const Tag* t);

    DocElem* root = nullptr;        // not owned
    DocElem* current = nullptr;     // not owned: the insertion point
    DocElem* lastAdded = nullptr;   // not owned
    size_t elementCount = 0;
    std::unique_ptr<TagStack> tagStack;   // while a document is read
    RunArena* arena = nullptr;            // not owned; while a document is read
    DocTokenizer* tokenizer = nullptr;    // not owned; while a document is read
    std::vector<LIST_DocElem*> openLists;   // innermost last; not owned
    bool impliedEnds = false;
    std::vector<TagDocElem*> openTags;   // not owned
    std::vector<int> openKnown;          // by tag-table record
    std::unordered_map<std::string, int> openUnknown;   // by upper-case name
};
