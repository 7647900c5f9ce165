#include "Engine/Reader/DocTokenizer.h"

#include "Engine/Base/Trace.h"
#include "Engine/Base/Utf8.h"
#include "Engine/Html/CharRefs.h"
#include "Engine/Html/DocDecoder.h"
#include "Engine/Html/InputReader.h"
#include "Engine/Html/TagInfo.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Reader/DocTreeBuilder.h"
#include "Engine/Reader/SvgMarkup.h"
#include "Engine/Script/JsCtx.h"
#include "Prefs/Model/Pref.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>

namespace {

const char kLostText[] = "[[ Velnor error : some part of the document may be lost ]]";
const char kNotFoundText[] = "Url not found ! Check the host name in the URL.";

// Whether s[0..n) reads "</script>" ignoring case and blanks, tabs and line
// feeds anywhere in it.
bool IsScriptEnd(const char* s, size_t n)
{
    static const char kWant[] = "</script>";
    size_t k = 0;
    for (size_t i = 0; i < n; i++) {
        char c = s[i];
        if (c == ' ' || c == '\t' || c == '\n')
            continue;
        if (kWant[k] == '\0' || std::tolower(static_cast<unsigned char>(c)) != kWant[k])
            return false;
        k++;
    }
    return kWant[k] == '\0';
}

bool IsSpaceTabLf(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Bytes that the character loops treat like any letter: in text (no end of
// a run, no reference start, no tag), inside a tag (no quote, dash, blank
// or end of tag) and inside a comment (all but a dash).
struct PlainBytes {
    bool text[256] = {};
    bool tag[256] = {};
    bool comment[256] = {};
    constexpr PlainBytes()
    {
        for (int c = 0; c < 256; c++) {
            text[c] = c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '<' && c != '&';
            tag[c] = c != '"' && c != '\'' && c != '-' && c != ' ' && c != '\t' && c != '\n' && c != '\r'
                && c != '>';
            comment[c] = c != '-';
        }
    }
};
constexpr PlainBytes kPlain;

// Whether two runs with tag t between them still touch: tags that change
// only the look of text (and unknown tags, which draw nothing) keep them
// together; anything that breaks a line, or makes a box of its own,
// separates them.
bool KeepsRunsTouching(const Tag* t)
{
    if (t == nullptr || t->info == nullptr)
        return true;
    struct Inline {
        bool keeps[TagInfo::kCount] = {};
        Inline()
        {
            static const char* const kNames[] = {"A", "B", "BASEFONT", "BIG", "BLINK", "CITE", "CODE", "DEL", "DFN",
                "EM", "FONT", "I", "INS", "KBD", "NOBR", "Q", "SAMP", "SMALL", "SPAN", "STRIKE", "STRONG", "SUB",
                "SUP", "TT", "U", "VAR", "ACRONYM", "!--", "MARK", "S"};
            for (const char* name : kNames)
                if (const TagInfo* info = TagInfo::Find(name))
                    keeps[info - TagInfo::tagInfos] = true;
        }
    };
    static const Inline table;
    return table.keeps[t->info - TagInfo::tagInfos];
}

}   // namespace

DocTokenizer::DocTokenizer(RunArena* a) : arena(a) {}

DocTokenizer::~DocTokenizer() = default;

void DocTokenizer::Preformatted(bool on)
{
    mode = on ? mode | kModePre : mode & ~kModePre;
    preColumn = 0;
    preStart = on;
}

void DocTokenizer::Unbroken(bool on) { mode = on ? mode | kModeNoBreak : mode & ~kModeNoBreak; }

void DocTokenizer::ReplacePendingReferences()
{
    referencePending = false;
    // What follows the first "&" is read again with its references
    // replaced; everything before it holds none.
    scratch.clear();
    CharRefs::Decode(text.data.data() + referenceFrom, text.len - referenceFrom, CharRefs::Context::kText, &scratch);
    text.len = referenceFrom;
    text.Reserve(scratch.size());
    std::memcpy(text.data.data() + text.len, scratch.data(), scratch.size());
    text.len += scratch.size();
}

void DocTokenizer::AddText()
{
    ReplaceReferences();
    if (TraceOn(kTraceStack))
        DiagOut("<STR(%ld) '%s'>", static_cast<long>(text.len), text.Str());
    const char* shared = words.Text(text.data.data(), text.len, *arena);
    StrDocElem* run = shared != nullptr ? StrDocElem::WithText(shared, arena)
                                        : StrDocElem::Make(text.data.data(), text.len, arena);
    if ((mode & kModePre) != 0)
        preColumn += TextColumns();
    textCounted = textColumns = 0;
    // Nothing but tags of the text's look lay between the two runs.
    if (lastRun != nullptr)
        run->TouchAfter(lastRun);
    lastRun = run;
    tagAfterRun = false;
    builder->AddDocElem(run);
    text.Clear();
}

void DocTokenizer::AddRunApart(const char* s, size_t n)
{
    builder->AddDocElem(StrDocElem::Make(s, n, arena));
    lastRun = nullptr;
}

void DocTokenizer::AddLineBreak()
{
    builder->AddLineBreak();
    lastRun = nullptr;
    preColumn = 0;
}

size_t DocTokenizer::TextColumns()
{
    // Counted on from where the last count stopped, so that a line of many
    // tabs costs no more than its length: references are replaced before
    // each count, and only after the last one.
    if (textCounted > text.len)
        textCounted = textColumns = 0;
    textColumns += Utf8Characters(text.data.data() + textCounted, text.len - textCounted);
    textCounted = text.len;
    return textColumns;
}

void DocTokenizer::PushTab()
{
    // Tabs stop every eight characters of the line, as the references
    // before them read.
    ReplaceReferences();
    size_t column = preColumn + TextColumns();
    for (size_t n = 8 - column % 8; n > 0; n--)
        text.Push(' ');
}

void DocTokenizer::Read(Resource* r, DocTreeBuilder* b, JsCtx* js, int32_t chosenEncoding, bool plainText)
{
    builder = b;
    scripts = js;
    mode = 0;
    text.Clear();
    token.Clear();
    preColumn = textCounted = textColumns = 0;
    afterCR = false;
    preStart = false;
    referencePending = false;
    lastRun = nullptr;

    if (r == nullptr || !r->Open()) {
        AddRunApart(kNotFoundText, sizeof kNotFoundText - 1);
    } else {
        DocEncoding::Decision d = DocEncoding::Decide(r, chosenEncoding, uint32_t(Pref::Default.Encoding()));
        encoding = d.encoding;
        encodingSource = d.source;
        // The decision read the first bytes: the page is read from its start.
        if (r->Open()) {
            inputReader = std::make_unique<InputReader>(
                std::make_unique<DocDecoder>(r, d.encoding, d.bomLength, d.validUtf8));
            if (plainText)
                ReadPlainText();
            else
                ReadHtml();
            if (text.len > 0)
                AddText();
            inputReader.reset();
        }
        r->Close();
    }

    attrValues.Clear();
    words.Clear();
    mode = 0;
    lastRun = nullptr;
    builder = nullptr;
    scripts = nullptr;
}

void DocTokenizer::ReadHtml()
{
    InputReader& in = *inputReader;
    bool traceStack = TraceOn(kTraceStack);
    for (int c = in.Get(); c != InputReader::kEnd; c = in.Get()) {
        bool pre = (mode & kModePre) != 0;
        bool nobr = (mode & kModeNoBreak) != 0;
        bool ends = c == '\n' || c == '\r' || c == '<' || (c == ' ' && !nobr && !pre) || (c == '\t' && !pre);
        if (ends) {
            if (text.len > 0) {
                AddText();
                if (traceStack)
                    DiagOut("%c", c == ' ' ? ' ' : '\n');
            }
            in.Mark();
        }
        // What the byte before left for this one to know.
        bool crBefore = afterCR;
        bool lineStart = preStart;
        afterCR = preStart = false;
        switch (c) {
        case ' ':
            if (nobr || pre)
                text.Push(' ');
            else
                SpaceSeen();
            break;
        case '\t':
            if (pre)
                PushTab();
            else
                SpaceSeen();
            break;
        case '\n':
        case '\r':
            if (!pre) {
                SpaceSeen();
                break;
            }
            // A carriage return and line feed end one line; a line feed
            // right after the PRE tag is not part of the text.
            afterCR = c == '\r';
            preStart = lineStart && afterCR;
            if (!(c == '\n' && crBefore) && !lineStart)
                AddLineBreak();
            break;
        case '<': {
            in.Mark();
            TagToken t = html_parse_tag();
            if (t.tag != nullptr) {
                // Decided before the tree builder takes (or drops) it.
                bool keepsTouch = KeepsRunsTouching(t.tag);
                static const TagInfo* const kStyle = TagInfo::Find("STYLE");
                bool styleText = rawStyleText && !t.tag->closing && t.tag->info == kStyle;
                if (t.svg)
                    builder->AddSvg(t.tag, t.attrs, std::move(svgMarkup));
                else
                    builder->AddTag(t.tag, t.attrs);
                if (!keepsTouch)
                    lastRun = nullptr;
                tagAfterRun = true;
                if (styleText)
                    ReadStyleBody();
            } else {
                AddRunApart(kLostText, sizeof kLostText - 1);
            }
            break;
        }
        default:
            // A reference ends where its run of letters and digits does:
            // the run's references are replaced when it is whole.
            if (c == '&' && !referencePending) {
                referencePending = true;
                referenceFrom = text.len;
            }
            text.Push(static_cast<char>(c));
            // The rest of the word at once: each of its bytes would take
            // this same branch.
            for (int d = in.PeekInBlock(); d != InputReader::kEnd && kPlain.text[d]; d = in.PeekInBlock()) {
                in.Skip();
                // A word longer than a piece goes on in runs that touch,
                // as unbreakable as one, cut before a character: it is
                // never held whole outside its runs.
                if (text.len >= kWordPiece && (d & 0xC0) != 0x80 && !referencePending)
                    AddText();
                text.Push(static_cast<char>(d));
            }
            // Text is never read again: the input keeps none of it.
            in.Mark();
            break;
        }
        traceStack = TraceOn(kTraceStack);
    }
}

void DocTokenizer::ReadPlainText()
{
    // Preformatted, as a PRE element gives it; no tags, no references.
    builder->BeginPlainText();
    preStart = false;
    InputReader& in = *inputReader;
    for (int c = in.Get(); c != InputReader::kEnd; c = in.Get()) {
        bool crBefore = afterCR;
        afterCR = c == '\r';
        if (c == '\n' || c == '\r') {
            if (text.len > 0)
                AddText();
            in.Mark();
            if (!(c == '\n' && crBefore))
                AddLineBreak();
        } else if (c == '\t') {
            PushTab();
        } else {
            text.Push(static_cast<char>(c));
        }
    }
    if (text.len > 0)
        AddText();
    builder->EndPlainText();
}

DocTokenizer::TagToken DocTokenizer::html_parse_tag()
{
    InputReader& in = *inputReader;
    token.Clear();
    Tag* tag = nullptr;
    TagAttr* attrs = nullptr;
    mode &= ~kModeComment;
    bool trace = TraceOn(kTraceTokenizer);
    bool selfClosing = false;   // the token ended by ">" ends in "/"

    auto discard = [&]() {
        if (tag != nullptr && !tag->shared)
            delete tag;
        while (attrs != nullptr) {
            TagAttr* n = attrs->next;
            delete attrs;
            attrs = n;
        }
        mode &= ~kModeComment;
    };

    // The rest of a name, value or comment at once, as the loop below would
    // take each byte of it.
    auto TakePlain = [&](const bool* plain) {
        for (int d = in.PeekInBlock(); d != InputReader::kEnd && plain[d]; d = in.PeekInBlock()) {
            in.Skip();
            if (token.len > 8999)
                token.len--;
            token.Push(static_cast<char>(d));
        }
    };

    for (;;) {
        int c = in.Get();
        if (c == InputReader::kEnd) {
            DiagErr("error in html_parse_tag,tag = %s...\n", token.Str());
            discard();
            return {};
        }
        if (token.len > 8999)
            token.len--;
        bool comment = (mode & kModeComment) != 0;
        switch (c) {
        case '"':
        case '\'':
            token.Push(static_cast<char>(c));
            if (!comment && token.len > 1 && token.data[token.len - 2] == '=') {
                // A quoted value, in double or single quotes: taken whole
                // (blanks, ">" and "<" included), whatever its length.
                for (int q = in.Get(); q != InputReader::kEnd; q = in.Get()) {
                    token.Push(static_cast<char>(q));
                    if (q == c)
                        break;
                }
                if (tag != nullptr) {
                    attrs = new TagAttr(token.Str(), attrs, &attrValues);
                    if (trace)
                        DiagOut("TAG: found tag attr(string) %s\n", token.Str());
                    token.Clear();
                    in.Mark();
                }
            }
            break;
        case '-':
            if (comment && token.len > 0 && token.data[token.len - 1] == '-') {
                token.len--;
                mode &= ~kModeComment;
                comment = false;
            } else {
                token.Push('-');
            }
            if (tag == nullptr && !comment && token.len == 3 && std::memcmp(token.data.data(), "!--", 3) == 0) {
                if (trace) {
                    DiagOut("TAG: new html comment\n");
                    DiagOut("TAG: found attr %s\n", token.Str());
                }
                mode |= kModeComment;
                token.Clear();
                static const TagInfo* const kComment = TagInfo::Find("!--");
                tag = Tag::Known(kComment, false);
            }
            break;
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '>':
            if (comment) {
                token.Push(static_cast<char>(c));
                TakePlain(kPlain.comment);
                break;
            }
            if (token.len > 0) {
                // "<br/>", "<svg ... />": the slash marks an element
                // without content.
                if (c == '>')
                    selfClosing = token.data[token.len - 1] == '/' && (tag == nullptr || token.len == 1);
                if (tag == nullptr) {
                    // "<br/>": the slash that marks an empty element is
                    // not part of its name.
                    if (token.len > 1 && token.data[token.len - 1] == '/')
                        token.len--;
                    if (trace)
                        DiagOut("TAG: found tag %s\n", token.Str());
                    tag = Tag::Make(token.Str());
                    in.Mark();
                } else if (!(token.len == 1 && token.data[0] == '/')) {
                    attrs = new TagAttr(token.Str(), attrs, &attrValues);
                    if (trace)
                        DiagOut("TAG: found tag attr %s\n", token.Str());
                    in.Mark();
                }
            }
            token.Clear();
            if (c == '>') {
                if (tag == nullptr) {
                    in.Rewind();
                    mode &= ~kModeComment;
                    return {};
                }
                static const TagInfo* const kScript = TagInfo::Find("SCRIPT");
                static const TagInfo* const kSvg = TagInfo::Find("SVG");
                if (!tag->closing && tag->info == kScript)
                    ReadScriptBody();
                bool svg = !tag->closing && tag->info == kSvg;
                if (svg)
                    svgMarkup = ReadSvgContent(attrs, selfClosing);
                if (trace)
                    DiagOut("TAG: end of tag\n");
                mode &= ~kModeComment;
                return {tag, attrs, svg};
            }
            break;
        default:
            token.Push(static_cast<char>(c));
            TakePlain(comment ? kPlain.comment : kPlain.tag);
            break;
        }
    }
}

void DocTokenizer::ReadScriptBody()
{
    InputReader& in = *inputReader;
    token.Clear();
    size_t lastLt = SIZE_MAX;
    bool closed = false;
    for (int c = in.Get(); c != InputReader::kEnd; c = in.Get()) {
        token.Push(static_cast<char>(c));
        if (c == '<') {
            lastLt = token.len - 1;
        } else if (c == '>' && lastLt != SIZE_MAX
            && IsScriptEnd(token.data.data() + lastLt, token.len - lastLt)) {
            closed = true;
            break;
        }
    }
    if (closed) {
        size_t end = lastLt;
        const char* s = token.data.data();
        size_t e = end;
        while (e > 0 && IsSpaceTabLf(s[e - 1]))
            e--;
        if (e >= 3 && std::memcmp(s + e - 3, "-->", 3) == 0)
            end = e - 3;
        size_t start = 0;
        while (start < end && (s[start] == '\r' || s[start] == '\n' || s[start] == ' ' || s[start] == '\t'))
            start++;
        if (end - start >= 4 && std::memcmp(s + start, "<!--", 4) == 0)
            start += 4;
        token.len = end;
        char* code = token.Str() + start;
        // Scripts write into the input at the mark, right after the tag.
        in.Mark();
        // What the script writes lies one write deeper than its own text.
        if (scripts != nullptr && start < end)
            scripts->Execute(code, JsCtx::Origin::kParse, in.Depth());
    }
    token.Clear();
    if (TraceOn(kTraceTokenizer))
        DiagOut("TAG: end of script tag\n");
    in.Mark();
}

void DocTokenizer::ReadStyleBody()
{
    // The input is marked after every byte but a '<', so that the closing
    // tag, once recognised, is read again from its '<' by the tag reader.
    static const char kEnd[] = "/style";
    InputReader& in = *inputReader;
    token.Clear();
    in.Mark();
    for (int c = in.Get(); c != InputReader::kEnd; c = in.Get()) {
        if (c != '<') {
            token.Push(static_cast<char>(c));
            in.Mark();
            continue;
        }
        size_t k = 0;
        int d = in.Get();
        while (kEnd[k] != '\0' && d != InputReader::kEnd && std::tolower(d) == kEnd[k]) {
            k++;
            d = in.Get();
        }
        bool closes = kEnd[k] == '\0' && (d == '>' || d == '/' || IsSpaceTabLf(char(d)) || d == '\r');
        in.Rewind();
        if (closes)
            break;
        in.Get();
        token.Push('<');
        in.Mark();
    }
    if (token.len > 0)
        AddRunApart(token.data.data(), token.len);
    token.Clear();
}

std::string DocTokenizer::ReadSvgContent(const TagAttr* attrs, bool selfClosing)
{
    InputReader& in = *inputReader;
    SvgMarkup::Content content;
    if (!selfClosing) {
        for (int c = in.Get(); c != InputReader::kEnd; c = in.Get())
            if (!content.Take(static_cast<char>(c)))
                break;
    }
    in.Mark();
    if (content.TooLong()) {
        DiagErr("DocTokenizer: an svg element of more than %zu bytes is not drawn\n", SvgMarkup::kMaxLength);
        return std::string();
    }
    return SvgMarkup::Document(SvgMarkup::OpeningTag(attrs), content.Text());
}

void DocTokenizer::InsertText(const char* t, int length, int depth)
{
    if (t == nullptr)
        return;
    size_t n = length < 0 ? std::strlen(t) : strnlen(t, static_cast<size_t>(length));
    std::string s(t, n);
    DiagOut("InsertText() : %s\n", s.c_str());
    if (!inputReader) {
        DiagErr("DocFormater::InsertText: no document is being read, text dropped\n");
        return;
    }
    inputReader->Insert(s.data(), static_cast<int>(std::min<size_t>(n, INT_MAX)), depth);
}
