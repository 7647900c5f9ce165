/*
 * Sends a related-document tag down one of two paths. RelationSet either records the relation in
 * the Document's link arrays or starts fetching an icon and keeps its url. Later calls of
 * dynamicGeometry turn the arrived icon into a picture being decoded, then into document->icon.
 * Clearing url once the outcome is known keeps the decoding from being requested again.
 */
#include "Engine/Layout/LINK_DocElem.h"

#include "Engine/Base/Trace.h"
#include "Engine/Layout/Document.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Loading/Cache.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/Url.h"
#include "Prefs/Model/Pref.h"

#include <strings.h>

LINK_DocElem::LINK_DocElem(Tag* t, TagAttr* a) : TagDocElem(t, a) {}

LINK_DocElem::~LINK_DocElem() = default;

void LINK_DocElem::RelationSet(DrawingSurface* surface, Document* d)
{
    const TagAttr* rel = nullptr;
    const TagAttr* rev = nullptr;
    const TagAttr* href = nullptr;
    for (TagAttr* a = attrs; a != nullptr; a = a->next) {
        // Picks the variable this attribute belongs in; when an attribute is repeated, the last
        // one wins.
        const TagAttr** slot = a->Is("REL") ? &rel : a->Is("REV") ? &rev : a->Is("HREF") ? &href : nullptr;
        if (slot != nullptr) {
            *slot = a;
            a->DebugRead();
        }
    }
    // The presence of REL decides, not its value: a REL without a value hides REV and ends as "no
    // name".
    const char* kind = rel != nullptr ? rel->value.String() : rev != nullptr ? rev->value.String() : nullptr;
    if (kind == nullptr)
        kind = "no name";
    const char* target = href != nullptr && href->value.String() != nullptr ? href->value.String() : "";
    bool isIcon = strcasecmp(kind, "icon") == 0 || strcasecmp(kind, "shortcut icon") == 0;
    if (!isIcon) {
        DiagErr("Link : %s to %s\n", kind, target);
        if (d != nullptr && d->linkCount < Document::kMaxLinks) {
            // Both arrays share the index i, so a missing attribute empties its slot to keep each
            // relation beside its own target.
            int i = d->linkCount++;
            if (rel != nullptr)
                d->linkRel[i].Share(rel->value);
            else
                d->linkRel[i].Free();
            if (href != nullptr)
                d->linkHref[i].Share(href->value);
            else
                d->linkHref[i].Free();
        }
    } else if (Pref::Default.ShowImages() && target[0] != '\0') {
        // Its arrival lays the page out again: that formatting takes it.
        url = PagePictures::Fetch(d, target, true, "LINK_DocElem");
    }
    document = d;
    TagDocElem::RelationSet(surface, d);
}

void LINK_DocElem::dynamicGeometry(DrawingSurface* surface)
{
    if (url && surface != nullptr && document != nullptr) {
        // Tried once: the icon is decoded when it has arrived, and given up
        // when its download is over without it (whatever the freshness of
        // what came).
        Resource* res = url->GetArrived();
        if (res != nullptr) {
            if (res->size > 0 && (res->CachedFile() != nullptr || res->Data() != nullptr))
                icon = document->Pictures()->Request(url->String(), res);
            url.reset();
        } else if (Cache::cache.StateOf(url->String()) != Cache::kPending) {
            url.reset();
        }
    }
    // A picture still being decoded is asked again at the next formatting. One that ends without a
    // bitmap is dropped, and document->icon stays as it was.
    if (icon && surface != nullptr && document != nullptr && icon->Update() != PagePictures::Picture::kDecoding) {
        if (icon->Bitmap() != nullptr)
            document->icon = icon->Bitmap();
        else
            icon.reset();
    }
    TagDocElem::dynamicGeometry(surface);
}
