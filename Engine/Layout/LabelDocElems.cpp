/*
 * Shows refresh targets and frames as one line of text that can act as a link. Each geometry reads
 * the attributes, composes the text, has SetLabel measure it and calls MakeLinkStyle when there is
 * a target. Drawing, IsActive and Action all work from what geometry stored, so it has to run
 * first. Action hands the target to the caller's query through Offer.
 */
#include "Engine/Layout/LabelDocElems.h"

#include "Engine/Base/Chars.h"
#include "Engine/Base/Trace.h"
#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/StrDocElem.h"
#include "Engine/Layout/Style.h"
#include "Engine/Loading/Url.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

void LabelDocElem::SetLabel(DrawingSurface* surface, const std::string& text, int extra)
{
    // The reader gives every text of the page in UTF-8.
    label.SetTo(text.c_str());
    // Without a surface the text measures 0 and w ends as extra alone.
    w = h = 0;
    if (surface != nullptr)
        surface->StringDim(label.String(), style, &w, &h);
    w += extra;
    minWidth = w;
}

void LabelDocElem::MakeLinkStyle()
{
    // The link look goes on a clone, so the element's own style stays as it was.
    Style* s = CloneChildStyle();
    s->color = style != nullptr ? style->linkColor : kLinkColor;
    s->SetLink();
    s->SetUnderline();
}

void LabelDocElem::DrawLabel(DrawingSurface* surface, bool refresh, const Style* with, const char* trace)
{
    if (refresh)
        return;
    if (surface != nullptr && !label.IsNull())
        surface->DrawString(x, y + h - 3, w - 3, label.String(), with);
    printPosition(trace);
}

bool LabelDocElem::Offer(UrlQuery* query, StrRef* target)
{
    if (query == nullptr)
        return false;
    // An empty target is still put in the query, but the result is then false.
    query->SetUrl(target);
    return query->Url() != nullptr && query->Url()[0] != '\0';
}

namespace {

// The refresh target after "url=": without the blanks and the quotes a
// page may put around it.
std::string RefreshTarget(const char* s)
{
    while (IsBlank(*s))
        s++;
    std::string target = s;
    // The blanks go first, since a trailing one would hide the closing quote. An opening quote is
    // dropped even without its partner: both 'a.html' and 'a.html with no closing quote give
    // a.html.
    while (!target.empty() && IsBlank(target.back()))
        target.pop_back();
    if (!target.empty() && (target[0] == '\'' || target[0] == '"')) {
        char quote = target[0];
        target.erase(0, 1);
        if (!target.empty() && target.back() == quote)
            target.pop_back();
    }
    return target;
}

}   // namespace

void MetaDocElem::geometry(DrawingSurface* surface)
{
    const char* content = nullptr;
    const char* equiv = nullptr;
    // Both values are collected before either is used, because CONTENT may stand before
    // HTTP-EQUIV.
    for (TagAttr* a = attrs; a != nullptr; a = a->next) {
        if (a->Is("CONTENT")) {
            content = a->value.String();
            a->DebugRead();
        } else if (a->Is("HTTP-EQUIV")) {
            equiv = a->value.String();
            a->DebugRead();
        }
    }
    if (equiv != nullptr) {
        DiagOut("META : %s -> %s\n", equiv, content != nullptr ? content : "");
        if (strcasecmp(equiv, "refresh") == 0 && content != nullptr) {
            // Looks for the first "url=" in any case and skips what stands before it: "5;
            // URL=next.html" gives next.html. An empty target leaves url untouched.
            for (const char* p = content; *p; p++) {
                if (strncasecmp(p, "url=", 4) == 0) {
                    DiagOut("META URL=%s\n", p + 4);
                    std::string target = RefreshTarget(p + 4);
                    if (!target.empty())
                        url.SetTo(target.c_str());
                    break;
                }
            }
        }
    }
    // Without a target there is no label and no link style, and IsActive answers false.
    if (url.IsEmpty())
        return;
    SetLabel(surface, std::string("[Redirect: ") + url.String() + "]", 3);
    MakeLinkStyle();
}

void MetaDocElem::draw(DrawingSurface* surface, bool refresh) { DrawLabel(surface, refresh, childStyle, "MetaDocElem::draw"); }

bool MetaDocElem::IsActive() { return !url.IsEmpty(); }

bool MetaDocElem::Action(::Action, UrlQuery* query) { return Offer(query, &url); }

void FrameDocElem::geometry(DrawingSurface* surface)
{
    for (TagAttr* a = attrs; a != nullptr; a = a->next) {
        if (a->Is("SRC")) {
            src.Share(a->value);
            a->DebugRead();
        } else if (a->Is("ALT")) {
            alt.Share(a->value);
            a->DebugRead();
        } else if (a->Is("NAME")) {
            const char* v = a->value.String() ? a->value.String() : "";
            size_t n = std::strlen(v);
            // name has 50 bytes, so up to 49 are copied as they are and a longer value is
            // shortened first, leaving room for the NUL.
            if (n > sizeof name - 1)
                n = Utf8Prefix(v, sizeof name - 1);
            std::memcpy(name, v, n);
            name[n] = '\0';
            a->DebugRead();
        }
    }
    // ALT "menu" with SRC "m.html" gives "[Frame: menu (m.html)]"; with neither ALT nor NAME it is
    // "[Frame: m.html]".
    const char* title = !alt.IsNull() ? alt.String() : (name[0] != '\0' ? name : nullptr);
    const char* source = src.IsNull() ? "" : src.String();
    std::string text = title != nullptr ? std::string("[Frame: ") + title + " (" + source + ")]"
                                        : std::string("[Frame: ") + source + "]";
    SetLabel(surface, text, 0);
    if (!src.IsEmpty())
        MakeLinkStyle();
}

void FrameDocElem::draw(DrawingSurface* surface, bool refresh)
{
    // geometry makes a link style just for a frame with a source; one without may have no
    // childStyle and is drawn in its own style.
    DrawLabel(surface, refresh, childStyle != nullptr ? childStyle : style, "Frame_draw");
}

bool FrameDocElem::IsActive() { return !src.IsEmpty(); }

bool FrameDocElem::Action(::Action, UrlQuery* query)
{
    // Set before Offer, so the query carries the name even when there is no source to follow.
    if (query != nullptr)
        query->name = UserName();
    return Offer(query, &src);
}

const char* FrameDocElem::UserName() const
{
    if (!alt.IsNull())
        return alt.String();
    return name[0] != '\0' ? name : nullptr;
}
