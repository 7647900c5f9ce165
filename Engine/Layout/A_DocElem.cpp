/*
 * Turns a link's attributes into fields and a link style, then answers pointer actions from those
 * fields. IsActive and Action read what geometry fills in, so they answer for the link only after
 * it has run.
 */
#include "Engine/Layout/A_DocElem.h"

#include "Engine/Base/Chars.h"
#include "Engine/Base/Trace.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/Style.h"
#include "Engine/Loading/Url.h"
#include "Prefs/Model/Pref.h"

#include <cstring>

void A_DocElem::geometry(DrawingSurface*)
{
    for (TagAttr* a = attrs; a != nullptr; a = a->next) {
        StrRef* field = nullptr;
        if (a->Is("HREF"))
            field = &href;
        else if (a->Is("NAME"))
            field = &name;
        else if (a->Is("ALT"))
            field = &alt;
        else if (a->Is("ONCLICK"))
            field = &onclick;
        // An HREF with a null value takes the branch below instead, since strlen needs a string.
        if (field == &href && a->value.String()) {
            // A link surrounded by blanks (HREF=" page.html ") names the page.
            const char* text = a->value.String();
            // For " page.html " the length drops from 11 to 9, so the trimmed part is set by
            // length instead of sharing the attribute's value.
            size_t length = TrimAsciiWhitespace(&text, std::strlen(text));
            href.SetTo(text, length);
            a->DebugRead();
        } else if (field != nullptr) {
            field->Share(a->value);
            a->DebugRead();
        }
    }
    if (!href.IsEmpty()) {
        if (TraceOn(kTraceLinks))
            DiagOut("A HREF=%s\n", href.String());
        Style* s = CloneChildStyle();
        s->color = style != nullptr ? style->linkColor : kLinkColor;
        s->SetLink();
        s->SetUnderline();
    }
}

bool A_DocElem::IsActive() { return !href.IsNull(); }

bool A_DocElem::Action(::Action action, UrlQuery* query)
{
    if (query == nullptr)
        return false;
    // Other actions, and a click with no script or with scripts off, get the HREF.
    if (action == ACTION_CLICK && Pref::Default.UseJavaScript() && !onclick.IsNull())
        query->SetUrl(&onclick);
    else
        query->SetUrl(&href);
    query->name = alt.IsNull() ? nullptr : alt.String();
    return true;
}
