/*
 * Builds the page's element tree from the tokenizer's tokens: tags pass through HandleTag, which
 * applies the nesting rules, and then join a chain linked by next. Two records of what is open run
 * side by side. The tagStack holds known tags by name and decides which ends are implied, while
 * openTags, with its counts, holds the elements that may still accept a closing tag. Tags may only
 * arrive between Begin and End, because tagStack exists only then. A closing tag is first added to
 * the chain as an element and then offered to the openers before it.
 */
#include "Engine/Reader/DocTreeBuilder.h"

#include "Engine/Base/RunArena.h"
#include "Engine/Base/Trace.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Html/TagInfo.h"
#include "Engine/Html/TagStack.h"
#include "Engine/Layout/FormattingDocElems.h"
#include "Engine/Layout/LI_DocElem.h"
#include "Engine/Layout/SVG_DocElem.h"
#include "Engine/Layout/StrDocElem.h"
#include "Engine/Layout/TagDocElem.h"
#include "Engine/Reader/DocTokenizer.h"
#include "Engine/Reader/TagDocElemFactory.h"

#include <algorithm>
#include <cstring>
#include <string>

DocTreeBuilder::DocTreeBuilder() = default;

// Defined here, where TagStack is a complete type, as destroying the owned stack requires.
DocTreeBuilder::~DocTreeBuilder() = default;

// Both pointers are borrowed until End. The chain, the open tags and their counts are left as they
// are; only Clear resets those.
void DocTreeBuilder::Begin(RunArena* a, DocTokenizer* t)
{
    arena = a;
    tokenizer = t;
    tagStack = std::make_unique<TagStack>();
    openLists.clear();
}

// Needs a Begin before it, since the stack is used unchecked. Both branches of the loop take one
// entry off, so it ends with the stack empty.
void DocTreeBuilder::End()
{
    tagStack->dump();
    while (tagStack->Size() > 0) {
        if (impliedEnds && current != nullptr)
            ForceCloseHead();
        else
            tagStack->pop();
    }
    // Dropped only after the loop, because the closing tags made there still go through the stack,
    // the open lists and the tokenizer.
    tagStack.reset();
    openLists.clear();
    tokenizer = nullptr;
    arena = nullptr;
}

// Forgets the elements without deleting them. Emptying the counts together with openTags keeps the
// two in step; OpenCount sizes openKnown again at its next use.
void DocTreeBuilder::Clear()
{
    root = current = lastAdded = nullptr;
    openTags.clear();
    openKnown.clear();
    openUnknown.clear();
    openLists.clear();
    elementCount = 0;
}

// ---------------------------------------------------------------------------
// Tokens

void DocTreeBuilder::AddLineBreak()
{
    static const TagInfo* const kBR = TagInfo::Find("BR");
    // Goes past HandleTag, so a line break of preformatted text closes nothing and never enters
    // the tag stack.
    AddTagDocElem(new TagDocElem(Tag::Known(kBR, false), nullptr));
}

void DocTreeBuilder::AddTag(Tag* tag, TagAttr* attrs) { HandleTag(TagDocElemFactory::New(tag, attrs)); }

void DocTreeBuilder::AddSvg(Tag* tag, TagAttr* attrs, std::string markup)
{
    TagDocElem* e = TagDocElemFactory::New(tag, attrs);
    // The markup is set before HandleTag, which may delete the element. If the factory made some
    // other class, the markup is dropped and the tag is handled as usual.
    if (auto* svg = dynamic_cast<SVG_DocElem*>(e))
        svg->SetMarkup(std::move(markup));
    HandleTag(e);
}

void DocTreeBuilder::BeginPlainText()
{
    // Preformatted and in the fixed font, as a PRE element gives it.
    static const TagInfo* const kPre = TagInfo::Find("PRE");
    // Taking the usual path puts PRE on the stack, where EndPlainText finds it, and switches the
    // tokenizer to preformatted text through AddTagDocElem.
    HandleTag(TagDocElemFactory::New(Tag::Known(kPre, false), nullptr));
}

void DocTreeBuilder::EndPlainText()
{
    // The text is the PRE's content, which takes its look.
    static const TagInfo* const kPre = TagInfo::Find("PRE");
    HandleTag(new TagDocElem(Tag::Known(kPre, true), nullptr));
}

// ---------------------------------------------------------------------------
// Tree building

void DocTreeBuilder::AddDocElem(DocElem* e)
{
    if (e == nullptr)
        return;
    // (Text runs, most of a page, are called directly: their class is final.)
    bool run = e->IsTextRun();
    // current is the end of the open chain, lastAdded the element added last; they differ after a
    // close. For <B>x</B>y the chain gets B, x and /B; once B accepts the close, current is B
    // again, so y becomes B's next and is attached with /B as lastAdded.
    if (current != nullptr) {
        current->next = e;
        if (run)
            static_cast<StrDocElem*>(e)->Attached(current, lastAdded);
        else
            e->Attached(current, lastAdded);
        current = e;
    } else {
        root = current = e;
        // A document started anew still reaches its earlier elements for
        // destruction; its open chain starts here.
        if (lastAdded != nullptr)
            e->Attached(nullptr, lastAdded);
        // Lowered entry by entry, so that each count stays the number of openTags entries with
        // that name. CloseOpener relies on this to turn closing tags away early.
        while (!openTags.empty()) {
            --*OpenCount(openTags.back()->tag);
            openTags.pop_back();
        }
    }
    if (TagDocElem* t = run ? nullptr : e->AsTagDocElem())
        TrackOpen(t);
    lastAdded = e;
    elementCount++;
}

// Tag elements, read or made up here, pass this way, so the tokenizer's text mode and the open
// lists follow implied tags too.
void DocTreeBuilder::AddTagDocElem(TagDocElem* e)
{
    if (e == nullptr)
        return;
    // The names PRE, /PRE, NOBR and /NOBR belong to two table records.
    static const struct {
        const TagInfo* pre = TagInfo::Find("PRE");
        const TagInfo* nobr = TagInfo::Find("NOBR");
        const TagInfo* ul = TagInfo::Find("UL");
        const TagInfo* ol = TagInfo::Find("OL");
        const TagInfo* li = TagInfo::Find("LI");
        const TagInfo* textarea = TagInfo::Find("TEXTAREA");
    } k;
    const Tag* t = e->tag;
    const TagInfo* info = t != nullptr ? t->info : nullptr;
    // A TEXTAREA's text is read as preformatted text: its blanks and line
    // breaks are the field's.
    if (info != nullptr && (info == k.pre || info == k.textarea)) {
        // The tokenizer is null outside Begin and End. The mode changes while the tag is being
        // added, so it already holds for the text read next.
        if (tokenizer != nullptr)
            tokenizer->Preformatted(!t->closing);
    } else if (info != nullptr && info == k.nobr) {
        if (tokenizer != nullptr)
            tokenizer->Unbroken(!t->closing);
    } else if (info != nullptr && (info == k.ul || info == k.ol || info == k.li)) {
        TrackList(e);
    }
    AddDocElem(e);
}

void DocTreeBuilder::TrackList(TagDocElem* e)
{
    // Items are numbered by the innermost list open when they arrive; a
    // list opens, or the innermost open list of its name closes.
    static const TagInfo* const kLI = TagInfo::Find("LI");
    const Tag* t = e->tag;
    // A closing LI ends in this branch and changes nothing: an item leaves no entry in openLists.
    if (t->info == kLI) {
        if (!t->closing && !openLists.empty())
            if (auto* li = dynamic_cast<LI_DocElem*>(e))
                openLists.back()->AddItem(li);
    } else if (!t->closing) {
        if (auto* list = dynamic_cast<LIST_DocElem*>(e)) {
            // The level is the number of lists already open: 0 for an outermost list, 1 for a list
            // inside it.
            list->SetLevel(static_cast<int>(openLists.size()));
            openLists.push_back(list);
        }
    } else {
        for (size_t i = openLists.size(); i-- > 0;) {
            if (openLists[i]->tag->info == t->info) {
                // Also drops the lists opened inside the one that closes. With OL, UL, UL open,
                // /UL leaves two lists and /OL leaves none; a name that is not open leaves them
                // all.
                openLists.resize(i);
                break;
            }
        }
    }
}

// Asks the elements before current, from the nearest outwards, whether they accept the closing
// tag. It starts one before current because the closing tag itself has just been added there. The
// first to accept becomes the end of the chain, so what follows is added after it.
bool DocTreeBuilder::WalkClose(const Tag* t)
{
    if (current == nullptr)
        return false;
    for (DocElem* q = current->AttachedTo(); q != nullptr;) {
        if (q->close(t, current)) {
            current = q;
            Enclosed(q);
            return true;
        }
        q = q->Parent() != nullptr ? q->Parent() : q->AttachedTo();
    }
    return false;
}

// Gives the counter for a tag's name, starting at zero. Known names are indexed by their record's
// place in the tagInfos table, so the record must point into that table; other names are looked up
// by their bare name.
int* DocTreeBuilder::OpenCount(const Tag* t)
{
    if (t->info != nullptr) {
        if (openKnown.empty())
            openKnown.assign(TagInfo::kCount, 0);
        return &openKnown[static_cast<size_t>(t->info - TagInfo::tagInfos)];
    }
    return &openUnknown[t->BareName()];
}

// Records every opening tag that joins the chain, including those that HandleOpening keeps off the
// tag stack.
void DocTreeBuilder::TrackOpen(TagDocElem* e)
{
    if (e->tag == nullptr || e->tag->closing)
        return;
    openTags.push_back(e);
    ++*OpenCount(e->tag);
}

void DocTreeBuilder::Enclosed(DocElem* opener)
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

// Expects the closing tag's element to be in the chain already, as both callers here arrange.
bool DocTreeBuilder::CloseDocElem(const Tag* t)
{
    if (current == nullptr || t == nullptr)
        return false;
    return CloseOpener(t);
}

bool DocTreeBuilder::CloseOpener(const Tag* t)
{
    // A zero count spares the walk over the chain for a stray closing tag.
    if (*OpenCount(t) == 0)
        return false;   // no element could accept it
    // The innermost open element of the same name is asked first, which settles the usual case
    // without asking those between.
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

// Takes exactly one entry off the stack, which must not be empty; the loops that call it rely on
// that to end. A closing tag is made up only for records of kind 0 and, with impliedEnds on, for
// P. Other entries just leave the stack, and their elements stay open in the chain.
void DocTreeBuilder::ForceCloseHead()
{
    static const TagInfo* const kP = TagInfo::Find("P");
    Tag* top = tagStack->head();
    if (top->info != nullptr && (top->info->kind == 0 || (impliedEnds && top->info == kP))) {
        Tag* t = Tag::Known(top->info, true);
        TagDocElem* closer = new TagDocElem(t, nullptr);
        if (TraceOn(kTraceImplicit))
            DiagOut("ForceCloseHead fakes <%s> tag\n", closer->toString());
        // The order matters: close is handed current as the end of the content, and that has to be
        // the closing tag.
        AddTagDocElem(closer);
        CloseDocElem(t);
    }
    tagStack->pop();
}

// Takes over the element, which must have a tag: it ends up in the chain or, as a refused closing
// tag, is deleted. Callers must not use it afterwards.
void DocTreeBuilder::HandleTag(TagDocElem* e)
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
        AddDocElem(StrDocElem::Make(n, std::strlen(n), arena));
    if (e->tag->closing)
        HandleClosing(e);
    else
        HandleOpening(e);
}

void DocTreeBuilder::HandleClosing(TagDocElem* e)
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
        // Unknown names are never pushed, so the stack can't judge them; the chain decides whether
        // an opener accepts.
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
                // An entry of a higher class shields what lies below it. A closing tag of class 1
                // closes entries of class 0 and 1 on its way, but one of class 2 ends the search
                // and the tag is refused. Whatever was closed before that stays closed.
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
    // A refused tag never joined the chain, so nothing else holds it and it is deleted here.
    if (!accepted) {
        delete e;
        return;
    }
    AddTagDocElem(e);
    CloseDocElem(e->tag);
    // For a known tag the loop above stopped with its own entry on top, so this removes the
    // opener's entry.
    if (info != nullptr && tagStack->Size() > 0 && tagStack->head()->info == info) {
        tagStack->pop();
    } else {
        DiagOut("ERROR : could not pop() opened tags when adding %s\n", n);
        tagStack->dump();
    }
}

// Looks from the top of the stack for the nearest target and closes everything down to it, the
// target included. Stops are tested first; meeting one, or finding no target, closes nothing.
void DocTreeBuilder::CloseDownTo(const TagInfo* const* targets, size_t targetCount, const TagInfo* const* stops,
    size_t stopCount)
{
    for (int i = tagStack->Size() - 1; i >= 0; i--) {
        const TagInfo* s = tagStack->ElementAt(i)->info;
        for (size_t k = 0; k < stopCount; k++)
            if (s == stops[k])
                return;
        for (size_t k = 0; k < targetCount; k++) {
            if (s != targets[k])
                continue;
            while (tagStack->Size() > i)
                ForceCloseHead();
            return;
        }
    }
}

void DocTreeBuilder::CloseImplied(const TagInfo* info)
{
    static const struct Records {
        const TagInfo* p = TagInfo::Find("P");
        const TagInfo* li = TagInfo::Find("LI");
        const TagInfo* dd = TagInfo::Find("DD");
        const TagInfo* dt = TagInfo::Find("DT");
        // What ends an open paragraph (the HTML standard's list, less
        // TABLE, which stays inside it as in quirks mode).
        std::vector<const TagInfo*> closeP;
        // Where the search for an open paragraph stops.
        std::vector<const TagInfo*> pScope;
        // A nested list or table starts a scope of its own: with UL, LI, UL open, a new LI meets
        // the inner UL first and the outer item stays open.
        std::vector<const TagInfo*> listScope;
        std::vector<const TagInfo*> definitionScope;
        Records()
        {
            for (const char* n : {"ADDRESS", "ARTICLE", "ASIDE", "BLOCKQUOTE", "CENTER", "DETAILS", "DIR", "DIV", "DL",
                     "FIELDSET", "FIGCAPTION", "FIGURE", "FOOTER", "FORM", "H1", "H2", "H3", "H4", "H5", "H6", "HEADER",
                     "HGROUP", "HR", "LI", "DD", "DT", "MAIN", "MENU", "NAV", "OL", "P", "PRE", "SECTION", "SUMMARY",
                     "UL", "LISTING", "XMP"})
                closeP.push_back(TagInfo::Find(n));
            for (const char* n : {"TABLE", "TD", "TH", "CAPTION", "HTML", "BUTTON", "OBJECT"})
                pScope.push_back(TagInfo::Find(n));
            for (const char* n : {"UL", "OL", "MENU", "DIR", "TABLE", "TD", "TH"})
                listScope.push_back(TagInfo::Find(n));
            for (const char* n : {"DL", "TABLE", "TD", "TH"})
                definitionScope.push_back(TagInfo::Find(n));
        }
    } k;
    if (info == nullptr)
        return;
    if (info == k.li)
        CloseDownTo(&k.li, 1, k.listScope.data(), k.listScope.size());
    // Terms and descriptions end each other: with DL, DT open, a DD closes the DT and leaves DL.
    if (info == k.dd || info == k.dt) {
        const TagInfo* terms[] = {k.dd, k.dt};
        CloseDownTo(terms, 2, k.definitionScope.data(), k.definitionScope.size());
    }
    // With P, B open, a DIV closes both. With P, TABLE, TD open, the search stops at TD and the
    // paragraph around the table goes on.
    if (std::find(k.closeP.begin(), k.closeP.end(), info) != k.closeP.end())
        CloseDownTo(&k.p, 1, k.pScope.data(), k.pScope.size());
}

// The rules run in order, each on the stack the one before has left. The new element is pushed and
// added last, so that the closing tags and the row made up for it come before it in the chain.
void DocTreeBuilder::HandleOpening(TagDocElem* e)
{
    const char* n = e->toString();
    const TagInfo* info = e->tag->info;
    int cls = TagClassOf(info);

    if (impliedEnds)
        CloseImplied(info);

    // Table rule: a cell, row or section closes what was opened inside the
    // previous one.
    if (cls >= 1 && cls <= 3) {
        // Finds the nearest entry of a higher class and closes all above it. With classes 3, 2, 1,
        // 0 on the stack and a new tag of class 1, i stops at 1 and the top two go. Without a
        // higher entry i is -1 and nothing is closed.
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
        // The search ends at the nearest TABLE, so a row of an outer table does not count for a
        // cell of an inner one. With no table open at all, a row is still made.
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
            TagDocElem* tr = TagDocElemFactory::New(Tag::Known(kTR, false), nullptr);
            // Pushed and added directly, so the rules above don't run again for the made-up row;
            // the cell then goes on top of it.
            tagStack->PushKnown(kTR);
            AddTagDocElem(tr);
        }
    }

    // DT rule: a new term closes the previous one up to its list.
    if (info == kDT) {
        // Applies whether or not impliedEnds is on. With DL, DT, B open, found is 1, and closing
        // down to that size takes B and DT and leaves DL.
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

    // Tags of kind 1 wait for no end. As they never enter the stack, HandleClosing refuses a
    // closing tag of that name.
    if (info != nullptr && info->kind != 1) {
        tagStack->PushKnown(info);
        if (TraceOn(kTraceStack)) {
            DiagOut("OP_ADDED");
            tagStack->dump();
        }
    }
    AddTagDocElem(e);
}
