#include "Engine/Reader/DocFormater.h"

#include "Engine/Base/Trace.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Html/TagInfo.h"
#include "Engine/Layout/Constraint.h"
#include "Engine/Layout/DocElemStack.h"
#include "Engine/Layout/Document.h"
#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Layout/INPUT_DocElem.h"
#include "Engine/Layout/LayoutPass.h"
#include "Engine/Layout/PageStyles.h"
#include "Engine/Layout/StrDocElem.h"
#include "Engine/Layout/Style.h"
#include "Engine/Layout/TagDocElem.h"
#include "Engine/Loading/Url.h"
#include "Engine/Reader/DocumentHost.h"
#include "Engine/Script/JsCtx.h"
#include "Prefs/Model/Pref.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <strings.h>

std::atomic<bool> DocFormater::processEnding{false};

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
    formatted = false;
    placed.Clear();
}

void DocFormater::parse_html(Resource* r)
{
    // Tag soup can warn once per tag: its lines go out together at the end.
    DiagBatch diagnostics;
    // Elements, tags and attributes of the document come from its arena.
    DocMemory::Scope memory(&runs);
    jsCtx.reset();
    if (Pref::Default.UseJavaScript() && !plainText) {
        jsCtx = std::make_unique<JsCtx>();
        jsCtx->Init(this);
    }
    relationsDone = false;
    styles.reset();
    useStyleSheets = Pref::Default.UseStyleSheets() && !plainText;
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
            styles->Cascade(builder->Root(), document);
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
    formatted = true;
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
        return s == nullptr || !s->hidden;
    };
    if (hasDrawArea && IndexReady()) {
        placed.Scan(areaTop, areaBottom, nullptr, [&](DocElem* e) {
            if (e->y + std::max(e->h, 1) - 1 >= areaTop && e->y <= areaBottom && drawn(e))
                e->draw(surface, refresh);
            return false;
        });
        return;
    }
    DocWalker walker(root);
    while (DocElem* e = walker.Next()) {
        if (drawn(e))
            e->draw(surface, refresh);
        walker.Feed(e);
    }
}

bool DocFormater::SelectStep(DocElem* e, int x, int y, Action action, UrlQuery* query, DocElem*& candidate,
    INPUT_DocElem*& clickedField, bool& hit)
{
    if (e->IsActive() && e->y <= y)
        candidate = e;
    else if (candidate != nullptr && e->IsClosingTag() && e->Parent() == candidate)
        candidate = nullptr;
    if (candidate != nullptr && e->x <= x && x < e->x + e->w && e->y <= y && y < e->y + e->h) {
        if (candidate->Action(action, query)) {
            hit = true;
            return true;
        }
        auto* field = dynamic_cast<INPUT_DocElem*>(candidate);
        if (action == ACTION_CLICK && field != nullptr && field->TakesKeys()) {
            clickedField = field;
            return true;
        }
    }
    if (e == candidate && e->firstChild == nullptr)
        candidate = nullptr;
    return false;
}

bool DocFormater::Select(int x, int y, Action action, UrlQuery* query)
{
    DocElem* root = builder->Root();
    if (root == nullptr)
        return false;
    UrlQuery local;
    if (query == nullptr)
        query = &local;
    DocElem* candidate = nullptr;
    INPUT_DocElem* clickedField = nullptr;
    bool hit = false;
    if (HitTestsUseIndex() && IndexReady()) {
        // Only what may reach row y: the elements before lie above it (the
        // walk passes them without a hit, and the index knows the candidate
        // it would hold), those after below it (no candidate, no hit).
        placed.Scan(y, y, &candidate, [&](DocElem* e) {
            return SelectStep(e, x, y, action, query, candidate, clickedField, hit);
        });
    } else {
        DocWalker walker(root);
        while (DocElem* e = walker.Next()) {
            walker.Feed(e);
            if (SelectStep(e, x, y, action, query, candidate, clickedField, hit))
                break;
        }
    }
    if (action == ACTION_CLICK)
        focus.Focus(clickedField);
    if (!hit)
        return false;
    const char* url = query->Url();
    if (url == nullptr) {
        DiagErr("DocElem %d is active but does not provide any url\n", candidate->id);
        return false;
    }
    if (action == ACTION_CLICK && RunScriptLink(url))
        return false;
    char message[1024];
    std::snprintf(message, sizeof message, "link to %s", url);
    if (host != nullptr)
        host->Message(message, MSG_MSG);
    return true;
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

void DocFormater::Process(int code)
{
    switch (code) {
    case kEventUpdate: Draw(true); break;
    case kEventExpose: Draw(false); break;
    case kEventFormat: format(); break;
    default: DiagErr("DocFormater: Message not handled\n"); break;
    }
}

DocFormater::KeyResult DocFormater::KeyDown(PageKey key, const char* text, UrlQuery* query)
{
    KeyResult result = focus.KeyDown(builder->Root(), key, text, query);
    if (result == KeyResult::kSubmit && RunScriptLink(query->Url()))
        return KeyResult::kChanged;
    return result;
}
