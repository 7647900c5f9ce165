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
#include "Engine/Layout/INPUT_DocElem.h"
#include "Engine/Layout/LayoutPass.h"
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
    focused = nullptr;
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
// Frame, layout, drawing and hit testing

void DocFormater::AttachToFrame(HTMLFrame* f)
{
    DiagBatch diagnostics;
    frame = f;
    if (!relationsDone) {
        StrDocElem::NewMeasuringPass();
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

    // Elements may leave part of their placement to the end of the pass.
    LayoutPass pass;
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
    // The document's last line ends here.
    if (root->constraint != nullptr)
        root->constraint->FinishLine();
    pass.Finish();
    // The index for drawing a part is made again when first needed.
    placed.clear();
    maxBottom.clear();
    minTop.clear();
    placedValid = false;
    formatted = true;

    if (root->constraint != nullptr && frame != nullptr)
        frame->SetFrame(root->constraint->right - root->constraint->left,
            root->constraint->y + root->constraint->lineHeight);
    // Positions are known now: a fragment the page was opened at can be
    // scrolled to.
    if (frame != nullptr)
        frame->DocumentLaidOut();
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
    INPUT_DocElem* clickedField = nullptr;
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
            auto* field = dynamic_cast<INPUT_DocElem*>(candidate);
            if (action == ACTION_CLICK && field != nullptr && field->TakesKeys()) {
                clickedField = field;
                break;
            }
        }
        if (e == candidate && e->firstChild == nullptr)
            candidate = nullptr;
    }
    if (action == ACTION_CLICK)
        Focus(clickedField);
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
    if (frame != nullptr)
        frame->Message(message, MSG_MSG);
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
    if (root == nullptr || name == nullptr || !formatted)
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

void DocFormater::Process(int code)
{
    switch (code) {
    case kEventUpdate: Draw(true); break;
    case kEventExpose: Draw(false); break;
    case kEventFormat: format(); break;
    default: DiagErr("DocFormater: Message not handled\n"); break;
    }
}
