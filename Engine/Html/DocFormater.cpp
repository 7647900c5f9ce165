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

constexpr uint32_t kTraceTagsAsText = 1u << 0;
constexpr uint32_t kTraceStack = 1u << 3;
constexpr uint32_t kTraceImplicit = 1u << 8;
constexpr uint32_t kTraceTokens = 1u << 10;
constexpr uint32_t kTraceTokenizer = 1u << 19;

const char kLostText[] = "[[ Velnor error : some part of the document may be lost ]]";
const char kNotFoundText[] = "Url not found ! Check the host name in the URL.";

struct CharRef {
    const char* name;
    const char* replacement;
    bool again;
};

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
            text[c] = c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '<' && c != ';';
            tag[c] = c != '"' && c != '-' && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '>';
            comment[c] = c != '-';
        }
    }
};
constexpr PlainBytes kPlain;

}   // namespace

DocFormater::DocFormater() = default;

DocFormater::~DocFormater()
{
    DeleteElements();
    jsCtx.reset();
}

void DocFormater::DeleteElements()
{
    // Along sourcePrev from the last element created: a loop, whatever the
    // depth of the tree, and content goes before the element containing it.
    for (DocElem* e = lastAdded; e != nullptr;) {
        DocElem* prev = e->sourcePrev;
        delete e;
        e = prev;
    }
    // The runs are gone: their memory with them.
    runs.Reset();
    root = current = lastAdded = nullptr;
    openTags.clear();
    openKnown.clear();
    openUnknown.clear();
    elementCount = 0;
    formatted = false;
    placed.clear();
    maxBottom.clear();
    minTop.clear();
    placedValid = false;
}

// ---------------------------------------------------------------------------
// Tree builder

void DocFormater::AddDocElem(DocElem* e)
{
    if (e == nullptr)
        return;
    if (current != nullptr) {
        current->next = e;
        e->Attached(current, lastAdded);
        current = e;
    } else {
        root = current = e;
        // A document started anew still reaches its earlier elements for
        // destruction; its open chain starts here.
        if (lastAdded != nullptr)
            e->Attached(nullptr, lastAdded);
        while (!openTags.empty()) {
            --*OpenCount(openTags.back()->tag);
            openTags.pop_back();
        }
    }
    if (TagDocElem* t = e->AsTagDocElem())
        TrackOpen(t);
    lastAdded = e;
    elementCount++;
    placedValid = false;
    formatted = false;
}

void DocFormater::AddTagDocElem(TagDocElem* e)
{
    if (e == nullptr)
        return;
    // The names PRE, /PRE, NOBR and /NOBR belong to two table records.
    static const TagInfo* const kPre = TagInfo::Find("PRE");
    static const TagInfo* const kNoBr = TagInfo::Find("NOBR");
    const Tag* t = e->tag;
    if (t != nullptr && t->info == kPre)
        mode = t->closing ? mode & ~kModePre : mode | kModePre;
    else if (t != nullptr && t->info == kNoBr)
        mode = t->closing ? mode & ~kModeNoBreak : mode | kModeNoBreak;
    AddDocElem(e);
}

bool DocFormater::WalkClose(const Tag* t)
{
    if (current == nullptr)
        return false;
    for (DocElem* q = current->attachedTo; q != nullptr;) {
        if (q->close(t, current)) {
            current = q;
            Enclosed(q);
            return true;
        }
        q = q->parent != nullptr ? q->parent : q->attachedTo;
    }
    return false;
}

int* DocFormater::OpenCount(const Tag* t)
{
    if (t->info != nullptr) {
        if (openKnown.empty())
            openKnown.assign(TagInfo::kCount, 0);
        return &openKnown[static_cast<size_t>(t->info - TagInfo::tagInfos)];
    }
    return &openUnknown[t->BareName()];
}

void DocFormater::TrackOpen(TagDocElem* e)
{
    if (e->tag == nullptr || e->tag->closing)
        return;
    openTags.push_back(e);
    ++*OpenCount(e->tag);
}

void DocFormater::Enclosed(DocElem* opener)
{
    // Everything appended after the opener is now inside it, and the opener
    // has children: none of them can be closed any more.
    size_t i = openTags.size();
    while (i > 0 && openTags[i - 1] != opener)
        i--;
    if (i == 0)
        return;   // not an open tag of the chain
    for (size_t j = i - 1; j < openTags.size(); j++)
        --*OpenCount(openTags[j]->tag);
    openTags.resize(i - 1);
}

bool DocFormater::CloseDocElem(const Tag* t)
{
    if (current == nullptr || t == nullptr)
        return false;
    if (walkSearch)
        return WalkClose(t);
    if (*OpenCount(t) == 0)
        return false;   // no element could accept it
    for (size_t i = openTags.size(); i-- > 0;) {
        TagDocElem* q = openTags[i];
        if (!t->SameName(*q->tag))
            continue;
        if (q->close(t, current)) {
            current = q;
            Enclosed(q);
            return true;
        }
        break;   // an element that refuses: let the walk decide
    }
    return WalkClose(t);
}

void DocFormater::ForceCloseHead()
{
    Tag* top = tagStack->head();
    if (top->info != nullptr && top->info->kind == 0) {
        Tag* t = new Tag(top->info, true);
        TagDocElem* closer = new TagDocElem(t, nullptr);
        if (TraceOn(kTraceImplicit))
            DiagOut("ForceCloseHead fakes <%s> tag\n", closer->toString());
        AddTagDocElem(closer);
        CloseDocElem(t);
    }
    tagStack->pop();
}

void DocFormater::HandleTag(TagDocElem* e)
{
    const char* n = e->toString();
    if (TraceOn(kTraceTokens))
        DiagOut("TOKEN_READ : %s\n", n);
    if (TraceOn(kTraceStack)) {
        std::string line(static_cast<size_t>(tagStack->Size()), ' ');
        line += "<";
        line += n;
        line += "(" + std::to_string(e->id) + ")";
        for (TagAttr* a = e->attrs; a != nullptr; a = a->next)
            if (a->name != nullptr && a->value.String() != nullptr)
                line += std::string(" ") + a->name + "=" + a->value.String();
        DiagOut("%s>\n", line.c_str());
    }
    if (TraceOn(kTraceTagsAsText))
        AddDocElem(StrDocElem::Make(n, std::strlen(n), &runs));
    if (e->tag->closing)
        HandleClosing(e);
    else
        HandleOpening(e);
}

void DocFormater::HandleClosing(TagDocElem* e)
{
    const char* n = e->toString();
    bool trace = TraceOn(kTraceStack);
    if (trace) {
        DiagOut("OP_CLOSE cur=%d %s\n", current != nullptr ? current->id : 0, n);
        tagStack->dump();
    }
    bool accepted = false;
    const TagInfo* info = e->tag->info;
    if (info == nullptr) {
        accepted = true;
    } else {
        // Entries carry their table record: equal names are equal records.
        int implicit = 0;
        if (tagStack->Find(info) >= 0) {
            int cls = TagClassOf(info);
            while (tagStack->Size() > 0) {
                const Tag* top = tagStack->head();
                if (top->info == info) {
                    accepted = true;
                    break;
                }
                if (cls < TagClassOf(top->info)) {
                    DiagOut("ERROR : could not find opening tag when adding %s\n", n);
                    tagStack->dump();
                    break;
                }
                if (TraceOn(kTraceImplicit)) {
                    DiagOut("READ <%s> stackhead <%s> --> OP_CLOSE_IMPLICIT\n", n, top->Name());
                    implicit++;
                }
                ForceCloseHead();
            }
        }
        if (trace) {
            if (!accepted) {
                DiagOut("OP_CLOSED : Tag %s not on stack\n", n);
                tagStack->dump();
            } else if (implicit > 0) {
                DiagOut("OP_CLOSED\n");
                tagStack->dump();
            }
        }
    }
    if (!accepted) {
        delete e;
        return;
    }
    AddTagDocElem(e);
    CloseDocElem(e->tag);
    if (info != nullptr && tagStack->Size() > 0 && tagStack->head()->info == info) {
        tagStack->pop();
    } else {
        DiagOut("ERROR : could not pop() opened tags when adding %s\n", n);
        tagStack->dump();
    }
}

void DocFormater::HandleOpening(TagDocElem* e)
{
    const char* n = e->toString();
    const TagInfo* info = e->tag->info;
    int cls = TagClassOf(info);

    // Table rule: a cell, row or section closes what was opened inside the
    // previous one.
    if (cls >= 1 && cls <= 3) {
        int i = tagStack->Size() - 1;
        while (i >= 0 && TagClassOf(tagStack->ElementAt(i)->info) <= cls)
            i--;
        if (i >= 0 && i < tagStack->Size() - 1) {
            if (TraceOn(kTraceImplicit)) {
                DiagOut("READ <%s>(%d) --> OP_CLOSE_FORCE(rule TR over TD)\n", n, cls);
                tagStack->dump();
            }
            while (tagStack->Size() - 1 > i) {
                if (TraceOn(kTraceImplicit))
                    DiagOut(" ... closing %s\n", tagStack->head()->Name());
                ForceCloseHead();
            }
        }
    }

    // Duplicate rule.
    if (info != nullptr && info->nestable == 0 && tagStack->Size() > 0 && tagStack->head()->info == info) {
        if (TraceOn(kTraceImplicit)) {
            DiagOut("READ <%s> stackhead <%s> --> OP_CLOSE_DUPLICATE\n", n, tagStack->head()->Name());
            tagStack->dump();
        }
        ForceCloseHead();
    }

    static const TagInfo* const kTD = TagInfo::Find("TD");
    static const TagInfo* const kTR = TagInfo::Find("TR");
    static const TagInfo* const kTable = TagInfo::Find("TABLE");
    static const TagInfo* const kDT = TagInfo::Find("DT");
    static const TagInfo* const kDL = TagInfo::Find("DL");

    // Missing-TR rule.
    if (info == kTD) {
        bool inRow = false;
        for (int i = tagStack->Size() - 1; i >= 0; i--) {
            const TagInfo* s = tagStack->ElementAt(i)->info;
            if (s == kTR) {
                inRow = true;
                break;
            }
            if (s == kTable)
                break;
        }
        if (!inRow) {
            DiagOut("TR has been added before TD");
            if (tagStack->Size() == 0)
                DiagOut("-- stack was empty\n");
            else
                DiagOut("-- stack head was %s\n", tagStack->head()->Name());
            TagDocElem* tr = TagDocElemFactory::New(new Tag(kTR, false), nullptr);
            tagStack->PushKnown(kTR);
            AddTagDocElem(tr);
        }
    }

    // DT rule: a new term closes the previous one up to its list.
    if (info == kDT) {
        int found = -1;
        for (int i = tagStack->Size() - 1; i >= 0; i--) {
            const TagInfo* s = tagStack->ElementAt(i)->info;
            if (s == kDT) {
                found = i;
                break;
            }
            if (s == kDL)
                break;
        }
        if (found >= 0)
            while (tagStack->Size() > found)
                ForceCloseHead();
    }

    if (info != nullptr && info->kind != 1) {
        tagStack->PushKnown(info);
        if (TraceOn(kTraceStack)) {
            DiagOut("OP_ADDED");
            tagStack->dump();
        }
    }
    AddTagDocElem(e);
}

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
    jsCtx.reset();
    if (Pref::Default.UseJavaScript()) {
        jsCtx = std::make_unique<JsCtx>();
        jsCtx->Init(this);
    }
    relationsDone = false;
    text.Clear();
    token.Clear();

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
            bool ends = c == '\n' || c == '\r' || c == '<' || (c == ' ' && !nobr && !pre) || (c == '\t' && !pre);
            if (ends) {
                if (text.len > 0) {
                    AddText();
                    if (traceStack)
                        DiagOut("%c", c == ' ' ? ' ' : '\n');
                }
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
                char* begin = text.data.data();
                char* end = begin + text.len;
                *end = '\0';
                html_ctrlchar_alter(begin, end);
                text.len = static_cast<size_t>(end - begin);
                break;
            }
            case '<': {
                in.Mark();
                TagDocElem* e = html_parse_tag();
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
        if (text.len > 0)
            AddText();
        inputReader.reset();
        r->Close();
    }

    tagStack->dump();
    while (tagStack->Size() > 0)
        tagStack->pop();
    tagStack.reset();
    attrValues.Clear();
    mode = 0;
}

TagDocElem* DocFormater::html_parse_tag()
{
    InputReader& in = *inputReader;
    token.Clear();
    Tag* tag = nullptr;
    TagAttr* attrs = nullptr;
    mode &= ~kModeComment;
    bool trace = TraceOn(kTraceTokenizer);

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
                tag = new Tag(kComment, false);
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
                if (tag == nullptr) {
                    if (trace)
                        DiagOut("TAG: found tag %s\n", token.Str());
                    tag = new Tag(token.Str());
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
                    return nullptr;
                }
                static const TagInfo* const kScript = TagInfo::Find("SCRIPT");
                if (!tag->closing && tag->info == kScript)
                    ReadScriptBody();
                if (trace)
                    DiagOut("TAG: end of tag\n");
                mode &= ~kModeComment;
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

void DocFormater::ReadScriptBody()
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
        if (jsCtx && start < end)
            jsCtx->Execute(code);
    }
    token.Clear();
    if (TraceOn(kTraceTokenizer))
        DiagOut("TAG: end of script tag\n");
    in.Mark();
}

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
                p[0] = p[1];
                end = p + 1;
                *end = '\0';
                return;
            }
        }
        if (p[1] == '#') {
            p[0] = '*';
            end = p + 1;
            *end = '\0';
            return;
        }
    }
}

void DocFormater::InsertText(const char* t, int length)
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
    inputReader->Insert(s.data(), static_cast<int>(std::min<size_t>(n, INT_MAX)));
}

// ---------------------------------------------------------------------------
// Frame, layout, drawing and hit testing

void DocFormater::AttachToFrame(HTMLFrame* f)
{
    DiagBatch diagnostics;
    frame = f;
    if (!relationsDone) {
        DocWalker walker(root);
        while (DocElem* e = walker.Next()) {
            e->RelationSet(frame);
            walker.Feed(e);
        }
    }
    relationsDone = true;
}

void DocFormater::format()
{
    DiagBatch diagnostics;
    if (root == nullptr)
        return;
    {
        DocWalker walker(root);
        while (DocElem* e = walker.Next()) {
            e->initPlacement();
            walker.Feed(e);
        }
    }
    if (!relationsDone)
        DiagErr("Error RelationSet not called\n");
    // The document band has the frame's width before the dynamic sizes are
    // computed too: a rule measures itself against its band here.
    int width = frame != nullptr ? frame->width : 0;
    if (root->constraint != nullptr)
        root->constraint->Reset(0, width);
    for (DocElem* e = lastAdded; e != nullptr; e = e->sourcePrev)
        if (e->constraint != nullptr)
            e->dynamicGeometry(frame);
    if (root->constraint != nullptr)
        root->constraint->Reset(0, width);

    DocWalker walker(root);
    while (DocElem* e = walker.Next()) {
        e->place();
        int right = e->x + e->w - 1;
        int top = e->y;
        int bottom = INT_MIN;
        if (e->constraint != nullptr)
            bottom = e->constraint->y + e->constraint->lineHeight - 1;
        if (e->childConstraint != nullptr)
            bottom = std::max(bottom, e->childConstraint->y + e->childConstraint->lineHeight - 1);
        DocElem* q = e->constraint != nullptr ? e->constraint->owner : nullptr;
        if (q == e)
            q = nullptr;
        while (q != nullptr) {
            q->update(right, top, bottom);
            right = q->x + q->w - 1;
            top = q->y;
            bottom = q->y + q->h - 1;
            DocElem* owner = q->constraint != nullptr ? q->constraint->owner : nullptr;
            if (owner == q)
                break;
            q = owner;
        }
        walker.Feed(e);
    }
    // The index for drawing a part is made again when first needed.
    placed.clear();
    maxBottom.clear();
    minTop.clear();
    placedValid = false;
    formatted = true;

    if (root->constraint != nullptr && frame != nullptr)
        frame->SetFrame(root->constraint->right - root->constraint->left,
            root->constraint->y + root->constraint->lineHeight);
}

void DocFormater::IndexPlacedElements()
{
    // Elements in walk order with the running maximum of their bottom rows
    // and the minimum of the top rows from each on.
    placed.clear();
    placed.reserve(elementCount);
    DocWalker walker(root);
    while (DocElem* e = walker.Next()) {
        placed.push_back(e);
        walker.Feed(e);
    }
    size_t n = placed.size();
    maxBottom.resize(n);
    minTop.resize(n);
    int running = INT_MIN;
    for (size_t i = 0; i < n; i++) {
        running = std::max(running, placed[i]->y + std::max(placed[i]->h, 1) - 1);
        maxBottom[i] = running;
    }
    running = INT_MAX;
    for (size_t i = n; i-- > 0;) {
        running = std::min(running, placed[i]->y);
        minTop[i] = running;
    }
    placedValid = true;
}

void DocFormater::SetDrawArea(int, int y, int, int h)
{
    hasDrawArea = true;
    areaTop = y;
    areaBottom = h > 0 ? y + h - 1 : y - 1;
}

void DocFormater::ClearDrawArea() { hasDrawArea = false; }

void DocFormater::Draw(bool refresh)
{
    if (root == nullptr)
        return;
    if (hasDrawArea && formatted) {
        if (!placedValid)
            IndexPlacedElements();
        // Rows grow in walk order except inside framing elements (cells),
        // so the running maximum of bottoms finds the first element that
        // may reach the area and the minimum of the following tops the last.
        size_t n = placed.size();
        size_t i = static_cast<size_t>(std::lower_bound(maxBottom.begin(), maxBottom.end(), areaTop) - maxBottom.begin());
        for (; i < n && minTop[i] <= areaBottom; i++) {
            DocElem* e = placed[i];
            if (e->y + std::max(e->h, 1) - 1 >= areaTop && e->y <= areaBottom)
                e->draw(frame, refresh);
        }
        return;
    }
    DocWalker walker(root);
    while (DocElem* e = walker.Next()) {
        e->draw(frame, refresh);
        walker.Feed(e);
    }
}

bool DocFormater::Select(int x, int y, Action action, UrlQuery* query)
{
    if (root == nullptr)
        return false;
    UrlQuery local;
    if (query == nullptr)
        query = &local;
    DocElem* candidate = nullptr;
    bool hit = false;
    DocWalker walker(root);
    while (DocElem* e = walker.Next()) {
        walker.Feed(e);
        if (e->IsActive() && e->y <= y)
            candidate = e;
        else if (candidate != nullptr && e->IsClosingTag() && e->parent == candidate)
            candidate = nullptr;
        if (candidate != nullptr && e->x <= x && x < e->x + e->w && e->y <= y && y < e->y + e->h) {
            if (candidate->Action(action, query)) {
                hit = true;
                break;
            }
        }
        if (e == candidate && e->firstChild == nullptr)
            candidate = nullptr;
    }
    if (!hit)
        return false;
    const char* url = query->Url();
    if (url == nullptr) {
        DiagErr("DocElem %d is active but does not provide any url\n", candidate->id);
        return false;
    }
    if (action == ACTION_CLICK && std::strncmp(url, "javascript:", 11) == 0) {
        if (jsCtx)
            jsCtx->Execute(url + 11);
        return false;
    }
    char message[1024];
    std::snprintf(message, sizeof message, "link to %s", url);
    if (frame != nullptr)
        frame->Message(message, MSG_MSG);
    return true;
}

void DocFormater::Process(int code)
{
    switch (code) {
    case kEventUpdate: Draw(true); break;
    case kEventExpose: Draw(false); break;
    case kEventFormat: format(); break;
    default: DiagErr("DocFormater: Message not handled\n"); break;
    }
}
