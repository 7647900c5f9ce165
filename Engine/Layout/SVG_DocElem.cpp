#include "Engine/Layout/SVG_DocElem.h"

#include "Engine/Base/Trace.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/Document.h"
#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Layout/IMG_DocElem.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Graphics/SvgPicture.h"
#include "Prefs/Model/Pref.h"

#include <algorithm>

SVG_DocElem::SVG_DocElem(Tag* t, TagAttr* a) : TagDocElem(t, a)
{
    // The markup carries the attributes to the renderer.
    for (TagAttr* attr = attrs; attr != nullptr; attr = attr->next)
        attr->DebugRead();
}

SVG_DocElem::~SVG_DocElem() = default;

void SVG_DocElem::RelationSet(DrawingSurface* surface, Document* d)
{
    document = d;
    TagDocElem::RelationSet(surface, d);
}

void SVG_DocElem::geometry(DrawingSurface*)
{
    int32 width = SvgPicture::kDefaultWidth;
    int32 height = SvgPicture::kDefaultHeight;
    if (!SvgPicture::Size(markup.data(), markup.size(), &width, &height)) {
        DiagErr("SVG_DocElem: the svg element's markup cannot be read\n");
        failed = true;
    }
    // With pictures off it is never drawn, as no picture is asked for.
    if (!Pref::Default.ShowImages())
        failed = true;
    w = std::min<int32>(width, IMG_DocElem::kMaxSide);
    h = std::min<int32>(height, IMG_DocElem::kMaxSide);
    minWidth = w;
    Load();
}

void SVG_DocElem::dynamicGeometry(DrawingSurface* surface)
{
    // A picture drawn since the last formatting is collected now.
    Load();
    TagDocElem::dynamicGeometry(surface);
}

void SVG_DocElem::Load()
{
    if (bitmap != nullptr || failed || document == nullptr)
        return;
    if (!picture)
        picture = document->Pictures()->Request("svg element " + std::to_string(id), markup);
    switch (picture->Update()) {
    case PagePictures::Picture::kDecoding:
        break;
    case PagePictures::Picture::kReady:
        bitmap = picture->Bitmap();
        break;
    case PagePictures::Picture::kUndecodable:
        DiagErr("SVG_DocElem: the svg element cannot be drawn\n");
        failed = true;
        break;
    case PagePictures::Picture::kRefused:
        // The page's pictures have said why.
        failed = true;
        break;
    }
}

void SVG_DocElem::draw(DrawingSurface* surface, bool refresh)
{
    if (surface == nullptr)
        return;
    bool had = bitmap != nullptr;
    Load();
    if (bitmap == nullptr) {
        surface->DrawBadImg(x, y, w, h, style);
    } else if (!refresh || !had) {
        // Drawn on what lies under it: an SVG picture's ground is
        // transparent.
        surface->DrawImg(x, y, w, h, bitmap);
    }
    TagDocElem::draw(surface, refresh);
}
