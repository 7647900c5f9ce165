#pragma once

// DocTokenizer: reads a document's bytes, in the encoding its byte-order
// mark, its HTTP charset, a META declaration or the user decides, and
// hands its tokens to a tree builder: text runs, as the elements that show
// them (character references replaced; blanks kept in preformatted and
// unbroken text, tabs widened to the next stop of eight; a word repeated
// on the page keeps one copy of its text; runs with only tags of the
// text's look between them touch, and the white space after a run is
// marked on it), line breaks of preformatted text, and tags with their
// attributes. The text of a SCRIPT is run as it is read; what a script
// writes is read next. With raw style text on, the text of a STYLE is
// kept as it is written, in one run (its style sheet), up to its closing
// tag. The content of an svg element is taken whole, as the picture's
// markup (SvgMarkup), never as page text. A text/plain document is read as
// one preformatted text, without tags or references.
//
// Ownership: the input reader while a document is read; none of the runs
// (they go to the builder). Thread: the window's.

#include "Engine/Base/DocHeap.h"
#include "Engine/Forward.h"
#include "Engine/Html/DocEncoding.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Html/WordTable.h"
#include "Engine/Layout/StrDocElem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DocTreeBuilder;
class InputReader;
class RunArena;

class DocTokenizer {
public:
    // The size of the token buffers; longer text runs, quoted values and
    // script bodies grow their buffer and survive whole.
    static constexpr int kBufferSize = 10000;
    // A longer word is made of touching runs of about this many bytes: a
    // run of it, with its element, fits one block of the document memory.
    static constexpr size_t kWordPiece = DocHeap::kGranule - 128;

    // Runs are made in arena (not owned).
    explicit DocTokenizer(RunArena* arena);
    ~DocTokenizer();
    DocTokenizer(const DocTokenizer&) = delete;
    DocTokenizer& operator=(const DocTokenizer&) = delete;

    // Reads resource (or, when it cannot be opened, a run saying so) into
    // builder, running its scripts in scripts (may be null: scripts are
    // off). chosenEncoding: the user's choice for the page, below 0 none;
    // plainText: the resource is text/plain. Neither pointer is kept.
    void Read(Resource* resource, DocTreeBuilder* builder, JsCtx* scripts, int32_t chosenEncoding, bool plainText);
    // What a script writes: read next, at the mark. depth: how many script
    // writes deep the text lies. Outside Read it is dropped (said so).
    void InsertText(const char* text, int length, int depth);

    // Whether the text of STYLE elements is kept whole and unread (for the
    // style engine) or read as any text is.
    void SetRawStyleText(bool on) { rawStyleText = on; }

    // The encoding the last document was read in, and why.
    uint32_t Encoding() const { return encoding; }
    DocEncoding::Source EncodingSource() const { return encodingSource; }

    // From the tree builder: preformatted text (PRE) or unbroken text
    // (NOBR) starts (on) or ends.
    void Preformatted(bool on);
    void Unbroken(bool on);

private:
    // Bits of mode.
    static constexpr int kModePre = 1;
    static constexpr int kModeNoBreak = 2;
    static constexpr int kModeComment = 4;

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
    // A tag read whole; a null tag when none could be read.
    struct TagToken {
        Tag* tag = nullptr;
        TagAttr* attrs = nullptr;
        bool svg = false;   // an svg element read whole: its markup is in svgMarkup
    };

    void ReadHtml();
    void ReadPlainText();
    TagToken html_parse_tag();
    void ReadScriptBody();
    // The text after a STYLE tag up to "</style", as one run apart.
    void ReadStyleBody();
    // The content of an svg element up to its closing tag (none when
    // selfClosing), made with its attributes into its markup.
    std::string ReadSvgContent(const TagAttr* attrs, bool selfClosing);
    // Replaces the references of the pending text (from the first "&"
    // not yet read for them), if it holds any.
    void ReplaceReferences()
    {
        if (referencePending)
            ReplacePendingReferences();
    }
    void ReplacePendingReferences();
    // The pending text as a run.
    void AddText();
    // A run that touches no other (the reader's own messages).
    void AddRunApart(const char* text, size_t length);
    void AddLineBreak();   // in preformatted text
    // White space between runs: the last run is followed by a blank.
    void SpaceSeen()
    {
        if (lastRun != nullptr) {
            lastRun->spaceAfter = true;
            lastRun->spaceOutside = tagAfterRun;
            lastRun = nullptr;
        }
    }
    void PushTab();        // spaces to the next tab stop of the line
    size_t TextColumns();  // characters of the pending text

    RunArena* arena;                     // not owned
    DocTreeBuilder* builder = nullptr;   // not owned; during Read
    JsCtx* scripts = nullptr;            // not owned; during Read
    std::unique_ptr<InputReader> inputReader;   // during Read
    int mode = 0;
    uint32_t encoding = 0;
    DocEncoding::Source encodingSource = DocEncoding::kPreference;
    size_t preColumn = 0;    // characters of the preformatted line in runs already added
    size_t textCounted = 0;  // bytes of the pending text whose characters are counted
    size_t textColumns = 0;  // and how many characters they are
    bool afterCR = false;    // the last byte read was a carriage return
    bool preStart = false;   // right after a PRE tag
    bool rawStyleText = false;
    bool referencePending = false;   // the pending text holds an "&" from referenceFrom
    size_t referenceFrom = 0;
    std::string scratch;             // the text references are replaced into
    std::string svgMarkup;           // of the svg element html_parse_tag read last
    AttrValueCache attrValues;   // during Read
    WordTable words;             // during Read
    StrDocElem* lastRun = nullptr;   // the run the next one would touch; not owned
    bool tagAfterRun = false;        // a tag came after lastRun
    Buffer text;    // pending text run
    Buffer token;   // tag tokens, quoted values, script bodies
};
