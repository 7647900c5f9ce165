/*
 * Turns the bytes of a resource into document elements in one pass. parse_html takes bytes from
 * inputReader, gathers words in text and passes each '<' to html_parse_tag, which gathers names
 * and attributes in token and returns an element for HandleTag. A script body is read and run in
 * the middle of its tag, and what it writes comes back through InsertText into the same reader, so
 * it is parsed next. The mode bits carry the preformatted, no-break and comment states between
 * these methods. inputReader exists only while parse_html reads, and tagStack and attrValues are
 * emptied when it ends.
 */
#include "Engine/Html/DocFormater.h"

#include "Engine/Base/Trace.h"
#include "Engine/Browsing/HTMLFrame.h"
#include "Engine/Html/InputReader.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Html/TagDocElemFactory.h"
#include "Engine/Html/TagInfo.h"
#include "Engine/Html/TagStack.h"
#include "Engine/Layout/Constraint.h"
#include "Engine/Layout/DocElemStack.h"
#include "Engine/Layout/StrDocElem.h"
#include "Engine/Layout/TagDocElem.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/Url.h"
#include "Engine/Script/JsCtx.h"
#include "Prefs/Model/Pref.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <strings.h>

namespace {

constexpr uint32_t kTraceStack = 1u << 3;
constexpr uint32_t kTraceTokenizer = 1u << 19;

const char kLostText[] = "[[ Velnor error : some part of the document may be lost ]]";
const char kNotFoundText[] = "Url not found ! Check the host name in the URL.";

// One row of the reference table. The name is what follows '&' and includes the closing ';',
// because the lookup runs when that ';' arrives.
struct CharRef {
    const char* name;
    const char* replacement;
    // The replacement is itself a reference, to be resolved by a later row.
    bool again;
};

// Searched once from top to bottom, so a row marked again must stand above the row its replacement
// names: "&#146;" becomes "&apos;", which the last row turns into an apostrophe. Names must stay
// shorter than 8 bytes for the key comparison in html_ctrlchar_alter.
const CharRef kRefs[] = {
    {"#183;", "&middot;", true},
    {"#146;", "&apos;", true},
    {"eacute;", "\xC3\xA9", false},
    {"egrave;", "\xC3\xA8", false},
    {"agrave;", "", false},
    {"copy;", "\xC2\xA9", false},
    {"reg;", "(r)", false},
    {"deg;", "", false},
    {"middot;", "", false},
    {"szlig;", "ss", false},
    {"iexcl;", "!", false},
    {"iquest;", "?", false},
    {"raquo;", ">", false},
    {"mdash;", "-", false},
    {"amp;", "&", false},
    {"nbsp;", " ", false},
    {"lt;", "<", false},
    {"gt;", ">", false},
    {"quot;", "\"", false},
    {"apos;", "'", false},
};

// What may follow the base letter of an accented character; the fallback in html_ctrlchar_alter
// keeps only that letter.
constexpr std::string_view kAccentSuffixes[] = {"cedil;", "circ;", "acute;", "grave;", "uml;", "tilde;"};

// A reference never reaches further back than this from the end of the text
// (the longest table name is 7 characters, the accent fallback looks at most
// 14 characters back), so only this tail is searched.
constexpr ptrdiff_t kRefWindow = 14;

// The last '&' of [begin, end) at most window bytes before end, or null.
char* LastAmp(char* begin, char* end, ptrdiff_t window)
{
    char* from = end - begin > window ? end - window : begin;
    if (from >= end)
        return nullptr;
    return static_cast<char*>(memrchr(from, '&', static_cast<size_t>(end - from)));
}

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
        // The test for the terminator comes first: once the whole tag has matched, a further
        // character other than a skipped blank fails here instead of moving k past the end of
        // kWant.
        if (kWant[k] == '\0' || std::tolower(static_cast<unsigned char>(c)) != kWant[k])
            return false;
        k++;
    }
    return kWant[k] == '\0';
}

bool IsSpaceTabLf(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Bytes that the character loops treat like any letter: in text (no end of
// a run, no reference end, no tag), inside a tag (no quote, dash, blank or
// end of tag) and inside a comment (all but a dash).
struct PlainBytes {
    bool text[256] = {};
    bool tag[256] = {};
    bool comment[256] = {};
    constexpr PlainBytes()
    {
        for (int c = 0; c < 256; c++) {
            // ';' is not plain because it may complete a character reference, which parse_html has
            // to resolve at that moment.
            text[c] = c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '<' && c != ';';
            tag[c] = c != '"' && c != '-' && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '>';
            comment[c] = c != '-';
        }
    }
};
constexpr PlainBytes kPlain;

}   // namespace

// ---------------------------------------------------------------------------
// Tokenizer

void DocFormater::AddText()
{
    if (TraceOn(kTraceStack))
        DiagOut("<STR(%ld) '%s'>", static_cast<long>(text.len), text.Str());
    AddDocElem(StrDocElem::Make(text.data.data(), text.len, &runs));
    text.Clear();
}

void DocFormater::parse_html(Resource* r)
{
    // Tag soup can warn once per tag: its lines go out together at the end.
    DiagBatch diagnostics;
    // Elements, tags and attributes of the document come from its arena.
    DocMemory::Scope memory(&runs);
    mode = 0;
    tagStack = std::make_unique<TagStack>();
    // The script context of the previous parse is dropped here and not at the end of that parse,
    // so it outlives the reading of its document.
    jsCtx.reset();
    if (Pref::Default.UseJavaScript()) {
        jsCtx = std::make_unique<JsCtx>();
        jsCtx->Init(this);
    }
    relationsDone = false;
    text.Clear();
    token.Clear();

    // A null resource and one that fails to open both give a page holding just the message. Close
    // is called only on the other branch, after a successful Open.
    if (r == nullptr || !r->Open()) {
        AddDocElem(StrDocElem::Make(kNotFoundText, sizeof kNotFoundText - 1, &runs));
    } else {
        inputReader = std::make_unique<InputReader>(r);
        InputReader& in = *inputReader;
        static const TagInfo* const kBR = TagInfo::Find("BR");
        bool traceStack = TraceOn(kTraceStack);
        for (int c = in.Get(); c != InputReader::kEnd; c = in.Get()) {
            bool pre = (mode & kModePre) != 0;
            bool nobr = (mode & kModeNoBreak) != 0;
            // Line ends and '<' end a word in every mode. A blank does so only outside no-break
            // and preformatted text, and a tab only outside preformatted text, so in no-break text
            // a tab still separates words while a blank is kept inside the run.
            bool ends = c == '\n' || c == '\r' || c == '<' || (c == ' ' && !nobr && !pre) || (c == '\t' && !pre);
            if (ends) {
                if (text.len > 0) {
                    AddText();
                    if (traceStack)
                        DiagOut("%c", c == ' ' ? ' ' : '\n');
                }
                // The bytes before this point are now in elements, so the mark moves on and the
                // reader can recycle their blocks.
                in.Mark();
            }
            switch (c) {
            case ' ':
                if (nobr || pre)
                    text.Push(' ');
                break;
            case '\t':
                if (pre)
                    text.Push('\t');
                break;
            case '\n':
            case '\r':
                if (pre)
                    AddTagDocElem(new TagDocElem(new Tag(kBR, false), nullptr));
                break;
            case ';': {
                text.Push(';');
                // Room for the longest replacement growing the text.
                text.Reserve(8);
                // Taken after Reserve, since a buffer that grows may move. The terminator goes one
                // past the text, within the reserved room.
                char* begin = text.data.data();
                char* end = begin + text.len;
                *end = '\0';
                html_ctrlchar_alter(begin, end);
                // The call moves end to the new end of the text, and the length follows from it:
                // "caf&eacute;" goes in with 11 bytes and comes out with 5.
                text.len = static_cast<size_t>(end - begin);
                break;
            }
            case '<': {
                in.Mark();
                TagDocElem* e = html_parse_tag();
                // Null means that the input ended inside the tag or that '>' came before any name.
                // The message then stands in the page at that place and reading goes on.
                if (e != nullptr)
                    HandleTag(e);
                else
                    AddDocElem(StrDocElem::Make(kLostText, sizeof kLostText - 1, &runs));
                break;
            }
            default:
                text.Push(static_cast<char>(c));
                // The rest of the word at once: each of its bytes would take
                // this same branch.
                for (int d = in.PeekInBlock(); d != InputReader::kEnd && kPlain.text[d]; d = in.PeekInBlock()) {
                    in.Skip();
                    text.Push(static_cast<char>(d));
                }
                break;
            }
            traceStack = TraceOn(kTraceStack);
        }
        // The last word has no separator after it to end it.
        if (text.len > 0)
            AddText();
        // From here on InsertText drops what it is given. The reader goes before Close because it
        // reads from r without owning it.
        inputReader.reset();
        r->Close();
    }

    tagStack->dump();
    // Elements still open at the end of the input are popped one by one.
    while (tagStack->Size() > 0)
        tagStack->pop();
    tagStack.reset();
    attrValues.Clear();
    mode = 0;
}

// Called with '<' already taken; reads up to the closing '>' and returns the new element, or null.
// The first token becomes the tag and each later one an attribute, linked in front of the list, so
// the list runs from last to first.
TagDocElem* DocFormater::html_parse_tag()
{
    InputReader& in = *inputReader;
    token.Clear();
    Tag* tag = nullptr;
    TagAttr* attrs = nullptr;
    mode &= ~kModeComment;
    bool trace = TraceOn(kTraceTokenizer);

    // For the exit at the end of input, where the tag and attributes have not yet been passed to
    // the factory and are still this method's to free.
    auto discard = [&]() {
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
            return nullptr;
        }
        if (token.len > 8999)
            token.len--;
        bool comment = (mode & kModeComment) != 0;
        switch (c) {
        case '"':
            token.Push('"');
            // A quote opens a value only right after '=', as in HREF="a b". The inner loop then
            // takes blanks and '>' as part of the value, and the attribute is made at the closing
            // quote without waiting for a separator.
            if (!comment && token.len > 1 && token.data[token.len - 2] == '=') {
                // A quoted value: taken whole, whatever its length.
                for (int q = in.Get(); q != InputReader::kEnd; q = in.Get()) {
                    token.Push(static_cast<char>(q));
                    if (q == '"')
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
            // Two dashes in a row leave comment mode. The first one is taken off the token again,
            // so what remains is the comment's text, which the following blank or '>' turns into
            // an attribute of the comment tag.
            if (comment && token.len > 0 && token.data[token.len - 1] == '-') {
                token.len--;
                mode &= ~kModeComment;
                comment = false;
            } else {
                token.Push('-');
            }
            // Tested at the dash that completes "!--", not at a blank, so a comment whose text
            // follows directly, as in "<!--x", is recognised too.
            if (tag == nullptr && !comment && token.len == 3 && std::memcmp(token.data.data(), "!--", 3) == 0) {
                if (trace) {
                    DiagOut("TAG: new html comment\n");
                    DiagOut("TAG: found attr %s\n", token.Str());
                }
                mode |= kModeComment;
                token.Clear();
                static const TagInfo* const kComment = TagInfo::Find("!--");
                tag = new Tag(kComment, false);
            }
            break;
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '>':
            // Inside a comment blanks and '>' are content; only a double dash makes the next '>'
            // end the tag.
            if (comment) {
                token.Push(static_cast<char>(c));
                TakePlain(kPlain.comment);
                break;
            }
            if (token.len > 0) {
                if (tag == nullptr) {
                    if (trace)
                        DiagOut("TAG: found tag %s\n", token.Str());
                    tag = new Tag(token.Str());
                    in.Mark();
                } else if (!(token.len == 1 && token.data[0] == '/')) {
                    // A lone "/" is passed over, so "<BR />" yields a BR tag without attributes.
                    attrs = new TagAttr(token.Str(), attrs, &attrValues);
                    if (trace)
                        DiagOut("TAG: found tag attr %s\n", token.Str());
                    in.Mark();
                }
            }
            token.Clear();
            if (c == '>') {
                if (tag == nullptr) {
                    // No name was found, as in "<>". The mark still stands just after the '<', so
                    // the characters from there are read again by parse_html as ordinary text.
                    in.Rewind();
                    mode &= ~kModeComment;
                    return nullptr;
                }
                static const TagInfo* const kScript = TagInfo::Find("SCRIPT");
                // The body is read and run before the SCRIPT element is created and handled, so
                // the script runs while its own element is not yet in the document.
                if (!tag->closing && tag->info == kScript)
                    ReadScriptBody();
                if (trace)
                    DiagOut("TAG: end of tag\n");
                mode &= ~kModeComment;
                // The tag and the attribute list go to the factory, and this method no longer
                // frees them.
                return TagDocElemFactory::New(tag, attrs);
            }
            break;
        default:
            token.Push(static_cast<char>(c));
            TakePlain(comment ? kPlain.comment : kPlain.tag);
            break;
        }
    }
}

// Reads from the end of the opening SCRIPT tag through its closing tag, which is consumed here and
// so yields no element. A script that is never closed takes the rest of the input and is not run.
void DocFormater::ReadScriptBody()
{
    InputReader& in = *inputReader;
    token.Clear();
    size_t lastLt = SIZE_MAX;
    bool closed = false;
    for (int c = in.Get(); c != InputReader::kEnd; c = in.Get()) {
        token.Push(static_cast<char>(c));
        if (c == '<') {
            // Only the latest '<' can begin the closing tag, so comparisons inside the code do no
            // harm: in "a<b</script>" the second '<' replaces the first before '>' is tested.
            lastLt = token.len - 1;
        } else if (c == '>' && lastLt != SIZE_MAX
            && IsScriptEnd(token.data.data() + lastLt, token.len - lastLt)) {
            closed = true;
            break;
        }
    }
    if (closed) {
        // Cuts off the closing tag and then the HTML comment wrapped around the code. For "<!--
        // f(); // --></script>" the end moves back to before "-->" and the start moves past
        // "<!--", leaving " f(); // ".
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
        // start cannot pass end, so the unsigned difference does not wrap, even for an empty body.
        if (end - start >= 4 && std::memcmp(s + start, "<!--", 4) == 0)
            start += 4;
        // Execute gets no length, so the code has to end where the token now ends.
        token.len = end;
        char* code = token.Str() + start;
        // Scripts write into the input at the mark, right after the tag.
        in.Mark();
        // What the script writes lies one write deeper than its own text.
        if (jsCtx && start < end)
            jsCtx->Execute(code, JsCtx::Origin::kParse, in.Depth());
    }
    // Cleared only now, because code points into the token while the script runs.
    token.Clear();
    if (TraceOn(kTraceTokenizer))
        DiagOut("TAG: end of script tag\n");
    in.Mark();
}

// Replaces a character reference that ends exactly at end and moves end to match. The caller must
// leave room behind end for the terminator and for growth: "&#183;" with 6 bytes becomes
// "&middot;" with 8. Text that matches no rule stays as it is.
void DocFormater::html_ctrlchar_alter(char* begin, char*& end)
{
    char* amp = LastAmp(begin, end, kRefWindow + 2);
    if (amp == nullptr)
        return;
    // The table's names as 8-byte keys (every name is shorter), with the
    // lengths of names and replacements, made once: a candidate is compared
    // with all names at the cost of one word each.
    struct Keys {
        uint64_t key[std::size(kRefs)];
        size_t name[std::size(kRefs)];
        size_t replacement[std::size(kRefs)];
        Keys()
        {
            for (size_t i = 0; i < std::size(kRefs); i++) {
                name[i] = std::strlen(kRefs[i].name);
                replacement[i] = std::strlen(kRefs[i].replacement);
                key[i] = Key(kRefs[i].name, name[i]);
            }
        }
        static uint64_t Key(const char* s, size_t n)
        {
            uint64_t k = 0;
            // Copies at most 8 bytes and leaves the rest of the key zero. A longer candidate gets
            // a shortened key, but its length already differs from each name's.
            std::memcpy(&k, s, std::min<size_t>(n, sizeof k));
            return k;
        }
    };
    static const Keys keys;
    bool matched = false;
    size_t length = static_cast<size_t>(end - amp - 1);
    uint64_t key = Keys::Key(amp + 1, length);
    for (size_t i = 0; i < std::size(kRefs); i++) {
        const CharRef& ref = kRefs[i];
        if (amp == nullptr)
            break;
        // Names are at most 7 bytes: equal length and key mean equal text.
        if (length != keys.name[i] || key != keys.key[i])
            continue;
        size_t r = keys.replacement[i];
        std::memcpy(amp, ref.replacement, r);
        end = amp + r;
        *end = '\0';
        matched = true;
        // A final replacement ends the search. Otherwise the new text has its own '&', whose
        // length and key are worked out afresh for the rows that follow.
        if (!ref.again)
            return;
        amp = LastAmp(begin, end, kRefWindow + 2);
        if (amp != nullptr) {
            length = static_cast<size_t>(end - amp - 1);
            key = Keys::Key(amp + 1, length);
        }
    }
    if (matched)
        return;
    // Each '&' of the last kRefWindow bytes, from the back.
    char* const from = end - begin > kRefWindow ? end - kRefWindow : begin;
    // Fallback for references not in the table. p is the exclusive upper bound of each search, so
    // every round looks before the '&' just rejected.
    for (char* p = end; p > from;) {
        p = static_cast<char*>(memrchr(from, '&', static_cast<size_t>(p - from)));
        if (p == nullptr)
            break;
        if (p + 1 >= end)
            continue;
        const char* rest = p + 2;
        size_t restLen = rest <= end ? static_cast<size_t>(end - rest) : 0;
        for (std::string_view suffix : kAccentSuffixes) {
            if (suffix.size() == restLen && std::memcmp(rest, suffix.data(), restLen) == 0) {
                // Keeps the bare letter. Table names are compared with case, so "&Eacute;" misses
                // the row for "eacute;" and becomes "E" here.
                p[0] = p[1];
                end = p + 1;
                *end = '\0';
                return;
            }
        }
        // A numeric reference that the table lacks shows as one asterisk: "&#8217;" shrinks from 7
        // bytes to "*".
        if (p[1] == '#') {
            p[0] = '*';
            end = p + 1;
            *end = '\0';
            return;
        }
    }
}

// Feeds text into the parse in progress, at the read position. A negative length means that t is
// zero-terminated; otherwise at most length bytes are taken, stopping at an earlier zero.
void DocFormater::InsertText(const char* t, int length, int depth)
{
    if (t == nullptr)
        return;
    size_t n = length < 0 ? std::strlen(t) : strnlen(t, static_cast<size_t>(length));
    // The copy gives the trace line a terminated string even when t has no zero within length.
    std::string s(t, n);
    DiagOut("InsertText() : %s\n", s.c_str());
    if (!inputReader) {
        DiagErr("DocFormater::InsertText: no document is being read, text dropped\n");
        return;
    }
    inputReader->Insert(s.data(), static_cast<int>(std::min<size_t>(n, INT_MAX)), depth);
}
