#include "Engine/Reader/DocFormater.h"

#include "Engine/Base/Trace.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Html/TagInfo.h"
#include "Engine/Layout/Constraint.h"
#include "Engine/Layout/DocElemStack.h"
#include "Engine/Layout/Document.h"
#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Layout/FORM_DocElem.h"
#include "Engine/Layout/FormControl.h"
#include "Engine/Layout/A_DocElem.h"
#include "Engine/Layout/IMG_DocElem.h"
#include "Engine/Layout/INPUT_DocElem.h"
#include "Engine/Layout/LABEL_DocElem.h"
#include "Engine/Layout/LayoutPass.h"
#include "Engine/Layout/OverflowClip.h"
#include "Engine/Layout/PageStyles.h"
#include "Engine/Layout/StrDocElem.h"
#include "Engine/Layout/Style.h"
#include "Engine/Layout/TagDocElem.h"
#include "Engine/Loading/Url.h"
#include "Engine/Reader/DocumentHost.h"
#include "Engine/Reader/PageHighlights.h"
#include "Engine/Reader/SelectionHtml.h"
#include "Engine/Script/JsCtx.h"
#include "Engine/Style/ComputedStyle.h"
#include "Prefs/Model/Pref.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>
#include <strings.h>

std::atomic<bool> DocFormater::processEnding{false};

namespace {

// The style sheets' nodes and computed styles of a document that goes as
// the process ends: memory only, left to the system like the elements, and
// kept reachable so that a leak check does not count it.
void LeaveToSystem(std::unique_ptr<PageStyles> styles)
{
    static std::mutex lock;
    static auto* left = new std::vector<std::unique_ptr<PageStyles>>();
    std::lock_guard<std::mutex> guard(lock);
    left->push_back(std::move(styles));
}

}   // namespace

DocFormater::DocFormater() : DocFormater(nullptr) {}

DocFormater::DocFormater(std::unique_ptr<DocTreeBuilder> b)
    : builder(b != nullptr ? std::move(b) : std::make_unique<DocTreeBuilder>())
{
}

DocFormater::~DocFormater()
{
    // The elements point to their computed styles but never read them
    // while they go.
    if (processEnding.load(std::memory_order_relaxed) && !TraceOn(kTraceAttributes)) {
        // What the elements hold is memory only (their arena's chunks, the
        // strings and tables they own): the system takes it back at once.
        runs.Abandon();
        jsCtx.reset();
        if (styles != nullptr)
            LeaveToSystem(std::move(styles));
        return;
    }
    DeleteElements();
    jsCtx.reset();
}

void DocFormater::DeleteElements()
{
    // Along sourcePrev from the last element created: a loop, whatever the
    // depth of the tree, and content goes before the element containing it.
    // Most runs free nothing: the arena takes them with the rest.
    for (DocElem* e = builder->LastAdded(); e != nullptr;) {
        DocElem* prev = e->sourcePrev;
        if (!e->IsTextRun() || !static_cast<StrDocElem*>(e)->FreesNothing())
            delete e;
        e = prev;
    }
    // The runs are gone: their memory with them.
    runs.Reset();
    builder->Clear();
    focus.Forget();
    fileRequest = fileAsked = nullptr;
    formatted = false;
    placed.Clear();
    text.Clear();
    textReady = false;
    selection.Clear();
    find.Clear();
}

void DocFormater::parse_html(Resource* r)
{
    // Tag soup can warn once per tag: its lines go out together at the end.
    DiagBatch diagnostics;
    // Elements, tags and attributes of the document come from its arena.
    DocMemory::Scope memory(&runs);
    jsCtx.reset();
    scriptStatus.clear();
    if (Pref::Default.UseJavaScript() && !plainText && runsScripts) {
        jsCtx = std::make_unique<JsCtx>();
        jsCtx->Init(this);
    }
    relationsDone = false;
    styles.reset();
    useStyleSheets = Pref::Default.UseStyleSheets() && !plainText && !ownPage;
    tokenizer.SetRawStyleText(useStyleSheets);
    builder->SetImpliedEnds(useStyleSheets);
    builder->Begin(&runs, &tokenizer);
    tokenizer.Read(r, builder.get(), jsCtx.get(), chosenEncoding, plainText);
    builder->End();
}

void DocFormater::InsertText(const char* text, int length, int depth) { tokenizer.InsertText(text, length, depth); }

void DocFormater::AttachToFrame(DocumentHost* h)
{
    DiagBatch diagnostics;
    // The styles the elements make for their content come from the
    // document's arena too.
    DocMemory::Scope memory(&runs);
    host = h;
    surface = h != nullptr ? &h->Surface() : nullptr;
    document = h != nullptr ? &h->GetDocument() : nullptr;
    if (host != nullptr && !scriptStatus.empty()) {
        host->Message(scriptStatus.c_str(), MSG_INFO);
        scriptStatus.clear();
    }
    if (!relationsDone) {
        // A styled page has the margins its styles give it.
        if (surface != nullptr)
            surface->KeepPageMargin(!(useStyleSheets && builder->Root() != nullptr));
        if (useStyleSheets && builder->Root() != nullptr) {
            StyleSettings settings;
            styledWidth = surface != nullptr ? surface->width : 0;
            styledHeight = surface != nullptr ? surface->height : 0;
            settings.viewport.width = float(styledWidth);
            settings.viewport.height = float(styledHeight);
            int size = surface != nullptr ? surface->PreferenceFontSize(false) : 12;
            settings.mediumFontSize = float(size);
            settings.viewport.fontSize = float(size);
            styles = std::make_unique<PageStyles>(settings, surface != nullptr ? surface->PreferenceFontSize(true) : 12);
            styles->Cascade(builder->Root(), document, builder->ElementCount());
            if (Style* page = styles->PageStyle()) {
                builder->Root()->style = page;
                if (surface != nullptr)
                    surface->SetFrameColor(page);
            }
        }
        StrDocElem::NewMeasuringPass();
        DocWalker walker(builder->Root());
        while (DocElem* e = walker.Next()) {
            if (e->IsTextRun()) {
                static_cast<StrDocElem*>(e)->RelationSet(surface, document);
            } else {
                e->RelationSet(surface, document);
                // Before the content's own: it takes the style made here.
                if (styles != nullptr)
                    if (TagDocElem* t = e->AsTagDocElem(); t != nullptr && !t->IsClosingTag())
                        styles->Apply(t, surface);
            }
            walker.Feed(e);
        }
        if (styles != nullptr && builder->Root()->constraint != nullptr)
            builder->Root()->constraint->flow = &styles->RootFlow();
    }
    relationsDone = true;
}

void DocFormater::format()
{
    DiagBatch diagnostics;
    DocElem* root = builder->Root();
    if (root == nullptr)
        return;
    // Sheets that were still coming, or a view whose size changes what the
    // sheets say, make the page be built again.
    if (styles != nullptr && host != nullptr && !restyleAsked) {
        bool resized = surface != nullptr && (surface->width != styledWidth || surface->height != styledHeight)
            && styles->ViewportChangeMatters(surface->width, surface->height);
        if (styles->SheetsArrived() || resized) {
            restyleAsked = true;
            host->RestyleNeeded();
        }
    }
    // (Text runs, most of a page, are called directly: their class is final.)
    {
        DocWalker walker(root);
        while (DocElem* e = walker.Next()) {
            if (e->IsTextRun())
                static_cast<StrDocElem*>(e)->initPlacement();
            else
                e->initPlacement();
            walker.Feed(e);
        }
    }
    if (!relationsDone)
        DiagErr("Error RelationSet not called\n");
    // The document band has the surface's width before the dynamic sizes are
    // computed too: a rule measures itself against its band here.
    int width = surface != nullptr ? surface->width : 0;
    ResetDocumentBand(root, width);
    for (DocElem* e = builder->LastAdded(); e != nullptr; e = e->sourcePrev) {
        if (e->constraint == nullptr)
            continue;
        if (e->IsTextRun())
            static_cast<StrDocElem*>(e)->dynamicGeometry(surface);
        else
            e->dynamicGeometry(surface);
    }
    ResetDocumentBand(root, width);

    // Elements may leave part of their placement to the end of the pass.
    LayoutPass pass;
    placed.Clear();
    placed.Reserve(builder->ElementCount());
    placedUnusable = false;
    DocWalker walker(root);
    while (DocElem* e = walker.Next()) {
        placed.Add(e);
        if (e->IsTextRun())
            static_cast<StrDocElem*>(e)->place();
        else
            e->place();
        int right = e->x + e->w - 1;
        int top = e->y;
        int bottom = INT_MIN;
        if (e->constraint != nullptr)
            bottom = e->constraint->y + e->constraint->lineHeight - 1;
        if (const Constraint* child = e->ChildConstraint())
            bottom = std::max(bottom, child->y + child->lineHeight - 1);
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
    // The document's last line ends here.
    if (root->constraint != nullptr)
        root->constraint->FinishLine();
    pass.Finish();
    if (styles != nullptr && styles->ClipsOverflow())
        OverflowClip::Mark(root);
    formatted = true;
    textReady = false;
    formattedCount = builder->ElementCount();

    if (root->constraint != nullptr && surface != nullptr) {
        const Constraint* c = root->constraint;
        if (c->flow != nullptr) {
            // A styled page reaches as far as its boxes and floats do.
            const BandFlow* f = c->flow;
            int bottom = std::max(c->y + c->lineHeight, f->extentBottom);
            if (f->floats != nullptr && !f->floats->Empty())
                bottom = std::max(bottom, f->floats->Bottom());
            surface->SetFrame(std::max(width, f->extentRight + 1), bottom + styles->PageInset());
        } else {
            surface->SetFrame(c->right - c->left, c->y + c->lineHeight);
        }
    }
    // Positions are known now: a fragment the page was opened at can be
    // scrolled to.
    if (host != nullptr)
        host->DocumentLaidOut();
}

void DocFormater::ResetDocumentBand(DocElem* root, int width)
{
    Constraint* c = root->constraint;
    if (c == nullptr)
        return;
    if (c->flow == nullptr || styles == nullptr) {
        c->Reset(0, width);
        return;
    }
    // Columns 0 to width - 1, inset by the page's margin where no BODY
    // gives one.
    int inset = styles->PageInset();
    c->Reset(inset, std::max(inset, width - 1 - inset));
    c->flow->Begin(nullptr, true);
    c->x = inset;
    c->y = inset;
}

bool DocFormater::IndexReady()
{
    if (!Formatted())
        return false;
    if (!placed.Ready() && !placedUnusable)
        placedUnusable = !placed.Finish();
    return placed.Ready();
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
    DocElem* root = builder->Root();
    if (root == nullptr)
        return;
    // Elements the page's styles hide are laid out but not drawn (text
    // runs look at their own style).
    auto drawn = [](DocElem* e) {
        const Style* s = e->IsTextRun() ? nullptr : e->ChildrenStyle();
        return (s == nullptr || !s->hidden) && !e->ClippedAway();
    };
    if (hasDrawArea && IndexReady()) {
        placed.Scan(areaTop, areaBottom, nullptr, [&](DocElem* e) {
            if (e->y + std::max(e->h, 1) - 1 >= areaTop && e->y <= areaBottom && drawn(e))
                e->draw(surface, refresh);
            return false;
        });
    } else {
        DocWalker walker(root);
        while (DocElem* e = walker.Next()) {
            if (drawn(e))
                e->draw(surface, refresh);
            walker.Feed(e);
        }
    }
    DrawFocus(refresh);
    if (!refresh && highlightsShown)
        DrawHighlights();
}

const PageText& DocFormater::Text()
{
    if (!textReady && Formatted()) {
        size_t pieces = text.Pieces().size();
        text.Build(builder->Root());
        textReady = true;
        // Positions are pieces: another list of them means other words.
        if (text.Pieces().size() != pieces)
            selection.Clear();
        if (!find.Query().empty())
            find.Refresh(text);
    }
    return text;
}

void DocFormater::DrawHighlights()
{
    // Nothing is built for a page nobody selected in or searched.
    if (!selection.Started() && find.Query().empty())
        return;
    const PageText& t = Text();
    int top = hasDrawArea ? areaTop : INT_MIN;
    int bottom = hasDrawArea ? areaBottom : INT_MAX;
    const std::vector<PageFind::Match>& matches = find.Matches();
    if (!matches.empty()) {
        ::DrawHighlights(surface, t, matches.data(), matches.size(), DrawingSurface::Highlight::kMatch, top, bottom);
        if (const PageFind::Match* m = find.CurrentMatch()) {
            TextRange current{m->from, m->to};
            ::DrawHighlights(surface, t, &current, 1, DrawingSurface::Highlight::kCurrentMatch, top, bottom);
        }
    }
    TextRange selected{0, 0};
    selection.Range(t, &selected.from, &selected.to);
    if (selected.from < selected.to)
        ::DrawHighlights(surface, t, &selected, 1, DrawingSurface::Highlight::kSelection, top, bottom);
}

std::string DocFormater::SelectedText() { return selection.Text(Text()); }

std::string DocFormater::SelectedHtml()
{
    const PageText& t = Text();
    TextRange range{0, 0};
    selection.Range(t, &range.from, &range.to);
    return SelectionHtml(builder->Root(), t, range, PageUrl());
}

bool DocFormater::SelectStep(DocElem* e, int x, int y, Action action, UrlQuery* query, Hit& found)
{
    DocElem*& candidate = found.candidate;
    if (e->IsActive() && e->y <= y)
        candidate = e;
    else if (candidate != nullptr && e->IsClosingTag() && e->Parent() == candidate)
        candidate = nullptr;
    bool inside = e->x <= x && x < e->x + e->w && e->y <= y && y < e->y + e->h;
    if (inside)
        found.under = e;
    if (candidate != nullptr && inside) {
        if (auto* control = dynamic_cast<FormControl*>(candidate)) {
            found.control = control;
            return true;
        }
        if (auto* label = dynamic_cast<LABEL_DocElem*>(candidate)) {
            found.label = label;
            return true;
        }
        if (candidate->Action(action, query)) {
            found.hit = true;
            return true;
        }
    }
    if (e == candidate && e->firstChild == nullptr)
        candidate = nullptr;
    return false;
}

namespace {

// The LABEL e lies in, if any: up through the parents, and back through
// earlier siblings while they are not closed elements of their own. A label
// spans a few words: the way back through siblings is cut short, so that a
// click on a long page costs no walk over it.
LABEL_DocElem* EnclosingLabel(DocElem* e)
{
    constexpr int kSiblingSteps = 256;
    int siblings = 0;
    bool viaParent = e->Parent() != nullptr;
    for (DocElem* p = viaParent ? e->Parent() : e->AttachedTo(); p != nullptr;) {
        if (auto* label = dynamic_cast<LABEL_DocElem*>(p); label != nullptr && (viaParent || label->firstChild == nullptr))
            return label;
        viaParent = p->Parent() != nullptr;
        if (!viaParent && ++siblings > kSiblingSteps)
            return nullptr;
        p = viaParent ? p->Parent() : p->AttachedTo();
    }
    return nullptr;
}

}   // namespace

bool DocFormater::React(FormControl* control, FormControl::Reaction reaction, UrlQuery* query)
{
    using Reaction = FormControl::Reaction;
    std::string refusal;
    bool sent = false;
    switch (reaction) {
    case Reaction::kSubmit:
        sent = control->form != nullptr && control->form->Submit(control, query, &refusal);
        break;
    case Reaction::kImplicitSubmit:
        sent = control->form != nullptr && control->form->SubmitImplicitly(control, query, &refusal);
        break;
    case Reaction::kReset:
        // Nothing is loaded: the form's controls go back to their first state.
        if (control->form != nullptr)
            control->form->Reset();
        return false;
    case Reaction::kChooseFile:
        fileRequest = control;
        return false;
    default:
        return false;
    }
    if (!refusal.empty()) {
        DiagErr("%s\n", refusal.c_str());
        if (host != nullptr)
            host->Message(refusal.c_str(), MSG_INFO);
    }
    return sent;
}

namespace {

// The pointer over a link whose styles give it cursor.
PointerShape ShapeOf(Cursor cursor)
{
    switch (cursor) {
    case Cursor::Default: return PointerShape::kArrow;
    case Cursor::Text: return PointerShape::kText;
    case Cursor::Wait: return PointerShape::kWait;
    case Cursor::Help: return PointerShape::kHelp;
    case Cursor::Move: return PointerShape::kMove;
    case Cursor::Crosshair: return PointerShape::kCross;
    case Cursor::NotAllowed: return PointerShape::kForbidden;
    case Cursor::Progress: return PointerShape::kBusy;
    case Cursor::Auto:
    case Cursor::Pointer: break;
    }
    return PointerShape::kHand;
}

}   // namespace

bool DocFormater::Select(int x, int y, Action action, UrlQuery* query, unsigned modifiers)
{
    DocElem* root = builder->Root();
    if (root == nullptr)
        return false;
    UrlQuery local;
    if (query == nullptr)
        query = &local;
    // An open list lies over the page: it takes the click, and a click
    // anywhere else only closes it.
    if (FormControl* open = focus.FocusedControl(); open != nullptr && open->HasOverlay()) {
        if (open->OverlayContains(x, y)) {
            if (action == ACTION_CLICK)
                open->OverlayClick(x, y);
            return false;
        }
        if (action == ACTION_CLICK) {
            open->CloseOverlay();
            return false;
        }
    }
    Hit found;
    if (HitTestsUseIndex() && IndexReady()) {
        // Only what may reach row y: the elements before lie above it (the
        // walk passes them without a hit, and the index knows the candidate
        // it would hold), those after below it (no candidate, no hit).
        placed.Scan(y, y, &found.candidate, [&](DocElem* e) { return SelectStep(e, x, y, action, query, found); });
    } else {
        DocWalker walker(root);
        while (DocElem* e = walker.Next()) {
            walker.Feed(e);
            if (SelectStep(e, x, y, action, query, found))
                break;
        }
    }
    bool hit = found.hit;
    if (action == ACTION_MOVE) {
        const ComputedStyle* link = hit && found.candidate != nullptr && !found.candidate->IsTextRun()
            ? static_cast<const TagDocElem*>(found.candidate)->computed
            : nullptr;
        pointer = !hit ? PointerShape::kArrow : link != nullptr ? ShapeOf(link->cursor) : PointerShape::kHand;
    }
    if (action == ACTION_CLICK) {
        if (found.control == nullptr && found.label == nullptr && !hit && found.under != nullptr)
            found.label = EnclosingLabel(found.under);
        FormControl* control = found.control;
        FormControl::Reaction reaction = FormControl::Reaction::kNone;
        if (control != nullptr) {
            DocElem* e = control->Element();
            focus.Focus(control->Focusable() ? e : nullptr);
            control->PlaceCaret(surface, x - e->x, y - e->y, (modifiers & kKeyShift) != 0);
            reaction = control->Click(x - e->x, y - e->y, modifiers);
        } else if (found.label != nullptr && (control = found.label->Control(root)) != nullptr) {
            focus.Focus(control->Focusable() ? control->Element() : nullptr);
            reaction = control->LabelClick();
        } else {
            focus.Focus(nullptr);
        }
        if (control != nullptr) {
            hit = React(control, reaction, query);
            found.candidate = control->Element();
        }
    }
    if (!hit)
        return false;
    const char* url = query->Url();
    if (url == nullptr) {
        DiagErr("DocElem %d is active but does not provide any url\n", found.candidate != nullptr ? found.candidate->id : 0);
        return false;
    }
    if (action == ACTION_CLICK && RunScriptLink(url))
        return false;
    if (host != nullptr)
        host->Message(LinkText(query, PageUrl()).c_str(), MSG_MSG);
    return true;
}

std::string DocFormater::LinkText(const UrlQuery* query, const Url* page)
{
    const char* written = query->Url() ? query->Url() : "";
    // The location the link leads to, as the location field would show it.
    Url target(query, page, Url::NoLookup{});
    std::string text = "link to " + (target.IsValid() ? target.Shown() : std::string(written));
    // The status bar holds 511 bytes.
    if (text.size() > 1000)
        text.resize(1000);
    return text;
}

DocFormater::PointInfo DocFormater::WhatIsAt(int x, int y)
{
    PointInfo info;
    DocElem* root = builder->Root();
    if (root == nullptr)
        return info;
    // The candidate follows the walk as in the hit test: the active element
    // whose content the point may lie in.
    DocElem* candidate = nullptr;
    auto step = [&](DocElem* e) {
        if (e->IsActive() && e->y <= y)
            candidate = e;
        else if (candidate != nullptr && e->IsClosingTag() && e->Parent() == candidate)
            candidate = nullptr;
        bool inside = e->x <= x && x < e->x + e->w && e->y <= y && y < e->y + e->h;
        if (inside) {
            if (e->IsTextRun())
                info.text = true;
            else if (auto* picture = dynamic_cast<IMG_DocElem*>(e))
                info.picture = picture;
            if (auto* a = dynamic_cast<A_DocElem*>(candidate); a != nullptr && info.link.empty()) {
                UrlQuery query;
                if (a->Action(ACTION_MOVE, &query) && query.Url() != nullptr)
                    info.link = query.Url();
            } else if (dynamic_cast<FormControl*>(candidate) != nullptr) {
                info.control = true;
            }
        }
        if (e == candidate && e->firstChild == nullptr)
            candidate = nullptr;
        return false;
    };
    if (IndexReady()) {
        placed.Scan(y, y, &candidate, step);
    } else {
        DocWalker walker(root);
        while (DocElem* e = walker.Next()) {
            walker.Feed(e);
            step(e);
        }
    }
    return info;
}

void DocFormater::LinkBoxes(int top, int bottom,
    const std::function<void(const char* href, int x, int y, int w, int h)>& box)
{
    DocElem* root = builder->Root();
    if (root == nullptr)
        return;
    // The candidate follows the walk as in the hit test: the link whose
    // content the elements lie in.
    DocElem* candidate = nullptr;
    auto step = [&](DocElem* e) {
        if (e->IsActive())
            candidate = e;
        else if (candidate != nullptr && e->IsClosingTag() && e->Parent() == candidate)
            candidate = nullptr;
        auto* a = dynamic_cast<A_DocElem*>(candidate);
        bool content = e->IsTextRun() || dynamic_cast<IMG_DocElem*>(e) != nullptr;
        if (a != nullptr && content && e->w > 0 && e->h > 0 && e->y <= bottom && e->y + e->h > top
            && a->href.String() != nullptr) {
            int w = e->IsTextRun() ? e->w - static_cast<StrDocElem*>(e)->gap : e->w;
            box(a->href.String(), e->x, e->y, w, e->h);
        }
        if (e == candidate && e->firstChild == nullptr)
            candidate = nullptr;
        return false;
    };
    // Only what may reach the rows (a page of paper out of thousands).
    if (IndexReady()) {
        placed.Scan(top, bottom, &candidate, step);
        return;
    }
    DocWalker walker(root);
    while (DocElem* e = walker.Next()) {
        walker.Feed(e);
        step(e);
    }
}

bool DocFormater::RunScriptLink(const char* url)
{
    // Schemes compare without regard to case.
    if (strncasecmp(url, "javascript:", 11) != 0)
        return false;
    if (jsCtx)
        jsCtx->Execute(url + 11, JsCtx::Origin::kClick);
    return true;
}

bool DocFormater::FindAnchor(const char* name, int* y) const
{
    DocElem* root = builder->Root();
    if (root == nullptr || name == nullptr || !Formatted())
        return false;
    DocWalker walker(root);
    while (DocElem* e = walker.Next()) {
        walker.Feed(e);
        TagDocElem* t = e->AsTagDocElem();
        if (t == nullptr || t->IsClosingTag())
            continue;
        bool anchor = strcasecmp(t->tag->BareName(), "A") == 0;
        for (const TagAttr* a = t->attrs; a != nullptr; a = a->next) {
            if ((a->Is("ID") || (anchor && a->Is("NAME"))) && a->value.String()
                && std::strcmp(a->value.String(), name) == 0) {
                *y = e->y;
                return true;
            }
        }
    }
    return false;
}

bool DocFormater::IsShown() const { return host != nullptr; }

const Url* DocFormater::PageUrl() const { return document != nullptr ? document->url.get() : nullptr; }

bool DocFormater::OpenWindow(const char* url) { return host != nullptr && host->OpenWindow(url); }

void DocFormater::ShowStatus(const char* text)
{
    if (host != nullptr)
        host->Message(text, MSG_INFO);
    else
        scriptStatus = text;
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

DocFormater::KeyResult DocFormater::KeyDown(PageKey key, const char* text, UrlQuery* query, unsigned modifiers,
    std::string* copied)
{
    DocElem* root = builder->Root();
    FormControl* control = focus.FocusedControl();
    if (key == PageKey::kTab || key == PageKey::kBacktab) {
        if (control != nullptr)
            control->CloseOverlay();
        return root != nullptr && focus.Step(root, key == PageKey::kTab) ? KeyResult::kChanged : KeyResult::kIgnored;
    }
    DocElem* focused = focus.Focused();
    if (focused == nullptr)
        return KeyResult::kIgnored;
    UrlQuery local;
    if (query == nullptr)
        query = &local;
    bool sent = false;
    if (control == nullptr) {
        // A link: Return follows it.
        if (key != PageKey::kReturn)
            return KeyResult::kIgnored;
        sent = focused->Action(ACTION_CLICK, query);
    } else {
        bool taken = false;
        std::string scratch;
        FormControl::Reaction reaction =
            control->Key(key, text, modifiers, surface, copied != nullptr ? copied : &scratch, &taken);
        // The focused field takes its keys even when they change nothing
        // (Left at its start), so that they do not scroll the page.
        if (!taken)
            return KeyResult::kIgnored;
        sent = React(control, reaction, query);
        if (!sent)
            return reaction == FormControl::Reaction::kNone ? KeyResult::kUsed : KeyResult::kChanged;
    }
    if (!sent || query->Url() == nullptr)
        return KeyResult::kChanged;
    if (RunScriptLink(query->Url()))
        return KeyResult::kChanged;
    return KeyResult::kSubmit;
}

bool DocFormater::TakesKey(PageKey key, unsigned modifiers) const
{
    if (FormControl* control = focus.FocusedControl())
        return control->TakesKey(key, modifiers);
    return focus.Focused() != nullptr && key == PageKey::kReturn;
}

bool DocFormater::TakeFileRequest(std::string* field)
{
    if (fileRequest == nullptr)
        return false;
    *field = fileRequest->name;
    fileAsked = fileRequest;
    fileRequest = nullptr;
    return true;
}

void DocFormater::ChosenFile(const std::string& path)
{
    if (fileAsked != nullptr)
        fileAsked->SetFile(path);
    fileAsked = nullptr;
}

int DocFormater::SetFileField(const char* name, const std::string& path)
{
    int n = 0;
    DocWalker walker(builder->Root());
    while (DocElem* e = walker.Next()) {
        walker.Feed(e);
        auto* input = dynamic_cast<INPUT_DocElem*>(e);
        if (input != nullptr && input->kind == INPUT_DocElem::kFile && name != nullptr && input->name == name) {
            input->SetFile(path);
            n++;
        }
    }
    return n;
}

std::vector<ControlState> DocFormater::FormState() const
{
    std::vector<ControlState> states;
    DocWalker walker(builder->Root());
    while (DocElem* e = walker.Next()) {
        walker.Feed(e);
        if (auto* control = dynamic_cast<FormControl*>(e))
            states.push_back(control->State());
    }
    return states;
}

void DocFormater::RestoreFormState(const std::vector<ControlState>& states)
{
    size_t i = 0;
    DocWalker walker(builder->Root());
    while (DocElem* e = walker.Next()) {
        walker.Feed(e);
        auto* control = dynamic_cast<FormControl*>(e);
        if (control == nullptr)
            continue;
        if (i >= states.size())
            return;
        const ControlState& s = states[i++];
        if (s.kind == control->KindName() && s.name == control->name)
            control->Restore(s);
    }
}

void DocFormater::DrawFocus(bool)
{
    if (surface == nullptr)
        return;
    if (FormControl* control = focus.FocusedControl()) {
        if (control->HasOverlay())
            control->DrawOverlay(surface);
        return;
    }
    DocElem* link = focus.Focused();
    if (link == nullptr)
        return;
    // A ring around each line of the link's content.
    int left = 0, top = 0, right = -1, bottom = -1;
    auto flush = [&]() {
        if (right >= left)
            FormControl::DrawFocusRing(surface, left, top, right - left + 1, bottom - top + 1);
        right = -1;
    };
    DocWalker walker(link->firstChild);
    while (DocElem* e = walker.Next()) {
        walker.Feed(e);
        int w = e->w - e->TrailingGap();
        if (w <= 0 || e->h <= 0)
            continue;
        if (right >= left && e->y == top && e->x <= right + 16) {
            right = std::max(right, e->x + w - 1);
            bottom = std::max(bottom, e->y + e->h - 1);
            continue;
        }
        flush();
        left = e->x;
        top = e->y;
        right = e->x + w - 1;
        bottom = e->y + e->h - 1;
    }
    flush();
}
