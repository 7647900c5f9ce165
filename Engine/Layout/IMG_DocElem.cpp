#include "Engine/Layout/IMG_DocElem.h"

#include "Engine/Base/Trace.h"
#include "Engine/Layout/Document.h"
#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/Constraint.h"
#include "Engine/Layout/StrDocElem.h"
#include "Engine/Layout/Style.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/Url.h"
#include "Engine/Style/ComputedStyle.h"
#include "Platform/Core/Node.h"
#include "Platform/Graphics/Bitmap.h"
#include "Prefs/Model/Pref.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// An attribute written without a value ("<img border>"): the tokenizer
// keeps the whole token as its value and gives it no name.
bool Valueless(const TagAttr* a, const char* name)
{
    if (a->name != nullptr || a->value.IsNull())
        return false;
    const char* v = a->value.String();
    size_t n = std::strlen(name);
    // The name must be the whole token, apart from one trailing '='. For BORDER, "border" and
    // "border=" match, but "borders" and "border=2" do not.
    return strncasecmp(v, name, n) == 0 && (v[n] == '\0' || (v[n] == '=' && v[n + 1] == '\0'));
}

// The integer attribute name: its decimal value, or 1 when it has none.
bool ReadInt(const TagAttr* a, const char* name, int* out)
{
    if (Valueless(a, name)) {
        a->DebugRead();
        if (TraceOn(kTraceAttributes))
            DiagOut("No explicit value for attribute %s, returning 1\n", name);
        *out = 1;
        return true;
    }
    return a->ReadSize(name, out);
}

// A requested side: negative values are ignored (-1), huge ones held.
int HeldSide(long long value)
{
    if (value < 0)
        return -1;
    return int(std::min<long long>(value, IMG_DocElem::kMaxSide));
}

int Space(int value, int current)
{
    // Keeping the current value means a negative BORDER leaves the default chosen for links in
    // place.
    if (value < 0)
        return current;
    return std::min(value, IMG_DocElem::kMaxSpace);
}

}   // namespace

IMG_DocElem::IMG_DocElem(Tag* t, TagAttr* a) : TagDocElem(t, a) {}

IMG_DocElem::~IMG_DocElem() = default;

void IMG_DocElem::ReadWidth(int base)
{
    for (TagAttr* a = attrs; a != nullptr; a = a->next) {
        int value;
        bool percent = false;
        if (Valueless(a, "WIDTH")) {
            ReadInt(a, "WIDTH", &value);
        } else if (!a->ReadDim("WIDTH", &value, &percent, base)) {
            continue;
        }
        widthIsPercent = percent;
        reqW = HeldSide(value);
    }
}

void IMG_DocElem::RelationSet(DrawingSurface* surface, Document* d)
{
    document = d;
    TagDocElem::RelationSet(surface, d);
}

void IMG_DocElem::geometry(DrawingSurface* surface)
{
    imgW = imgH = kPlaceholderSide;
    w = 0;
    // A linked picture has a border of its own only in the built-in look:
    // with the page's styles it has the one its BORDER gives.
    border = style != nullptr && style->IsLink() && computed == nullptr ? 1 : 0;
    hasAlt = false;
    for (TagAttr* a = attrs; a != nullptr; a = a->next) {
        int value;
        Alignment align;
        if (ReadInt(a, "HEIGHT", &value)) {
            reqH = HeldSide(value);
        } else if (ReadInt(a, "HSPACE", &value)) {
            hspace = Space(value, hspace);
        } else if (ReadInt(a, "VSPACE", &value)) {
            vspace = Space(value, vspace);
        } else if (ReadInt(a, "BORDER", &value)) {
            border = Space(value, border);
        } else if (a->Is("ALT")) {
            alt.Share(a->value);
            hasAlt = true;
            a->DebugRead();
        } else if (a->Is("SRC")) {
            src.Share(a->value);
            a->DebugRead();
        } else {
            a->ReadAlignment("ALIGN", &align);
        }
    }
    ReadWidth(0);
    // A data: location holds the picture itself: it names no file.
    if (!hasAlt && !src.IsNull() && strncasecmp(src.String(), "data:", 5) != 0) {
        const char* slash = std::strrchr(src.String(), '/');
        alt.SetTo(slash != nullptr ? slash + 1 : src.String());
    }
    altW = altH = 0;
    if (hasAlt && !alt.IsEmpty() && surface != nullptr)
        surface->StringDim(alt.String(), style, &altW, &altH);
    if (!url && !failed && !src.IsEmpty() && Pref::Default.ShowImages()) {
        bool reformat = reqH < 1 || reqW < 1 || widthIsPercent;
        url = PagePictures::Fetch(document, src.String(), reformat, "IMG_DocElem");
        if (!url)
            failed = true;
    }
    LoadImage(surface);
}

void IMG_DocElem::dynamicGeometry(DrawingSurface* surface)
{
    // Each formatting may look again at data that was announced but empty.
    emptyReported = false;
    if (widthIsPercent)
        ReadWidth(constraint != nullptr ? constraint->right - constraint->left : 0);
    // A picture that arrived since the last formatting gets its size now.
    LoadImage(surface);
    TagDocElem::dynamicGeometry(surface);
}

void IMG_DocElem::LoadImage(DrawingSurface* surface)
{
    if (bitmap == nullptr && url && !failed && !emptyReported && surface != nullptr && document != nullptr) {
        if (!picture) {
            // What was fetched for the page is shown whatever its freshness.
            Resource* res = url->GetArrived();
            if (res == nullptr) {
                GetSize();
                PlaceAlone(surface);
                return;
            }
            bool empty = res->size == 0 || (res->CachedFile() == nullptr && res->Data() == nullptr);
            const char* type = res->mimeType;
            char fileType[256];
            // A local file says what it holds through the platform's type.
            if (type == nullptr && !empty && res->CachedFile() != nullptr
                && get_mime_type(res->CachedFile(), fileType, sizeof fileType) == B_OK)
                type = fileType;
            if (type == nullptr && !empty)
                type = "notype";
            if (type != nullptr && std::strncmp(type, "image/", 6) != 0) {
                DiagErr("IMG_DocElem::LoadImage : wrong mimetype = %s\n", type);
                failed = true;
            } else if (empty) {
                DiagErr("ERROR IMG_DocElem::LoadImage: url %s downloaded but no data\n", src.String());
                emptyReported = true;
            } else {
                picture = document->Pictures()->Request(url->String(), res);
            }
        }
        if (picture) {
            switch (picture->Update()) {
            case PagePictures::Picture::kDecoding:
                break;
            case PagePictures::Picture::kReady:
                bitmap = picture->Bitmap();
                if (bitmap != nullptr && !bitmap->IsValid()) {
                    KnownOutput(KnownStream::kOut, "Image bitmap is invalid\n");
                    DiagErr("Url %s cannot be translated into image\n", src.IsNull() ? "no_name" : src.String());
                    bitmap = nullptr;
                    failed = true;
                }
                break;
            case PagePictures::Picture::kUndecodable:
                DiagErr("LoadImage : could not create image from data\n");
                failed = true;
                break;
            case PagePictures::Picture::kRefused:
                // The page's pictures have said why.
                failed = true;
                break;
            }
        }
    }
    GetSize();
    PlaceAlone(surface);
}

void IMG_DocElem::PlaceAlone(const DrawingSurface* surface)
{
    if (document == nullptr || surface == nullptr || document->pictureAlone == Document::PictureAlone::kNo)
        return;
    const int areaW = std::max(surface->width, 1);
    const int areaH = std::max(surface->height, 1);
    if (bitmap != nullptr && document->pictureAlone == Document::PictureAlone::kFitted
        && (imgW > areaW || imgH > areaH)) {
        // The larger of the two reductions, the proportions kept.
        if (int64_t(imgW) * areaH >= int64_t(imgH) * areaW) {
            imgH = std::max(1, int(int64_t(imgH) * areaW / imgW));
            imgW = areaW;
        } else {
            imgW = std::max(1, int(int64_t(imgW) * areaH / imgH));
            imgH = areaH;
        }
    }
    border = 0;
    hspace = std::max(0, (areaW - imgW) / 2);
    vspace = std::max(0, (areaH - imgH) / 2);
    w = imgW + 2 * hspace;
    h = imgH + 2 * vspace;
    minWidth = w;
}

void IMG_DocElem::GetSize()
{
    if (bitmap != nullptr) {
        BRect bounds = bitmap->Bounds();
        // Bounds include both edges: a 10-pixel picture spans 0 to 9.
        imgW = std::min(int(bounds.right - bounds.left) + 1, kMaxSide);
        imgH = std::min(int(bounds.bottom - bounds.top) + 1, kMaxSide);
    }
    // One side given: the other follows the picture's proportions.
    if (reqW >= 0 && reqH < 0 && bitmap != nullptr && imgW > 0)
        imgH = HeldSide(static_cast<long long>(imgH) * reqW / imgW);
    else if (reqH >= 0 && reqW < 0 && bitmap != nullptr && imgH > 0)
        imgW = HeldSide(static_cast<long long>(imgW) * reqH / imgH);
    if (reqW >= 0)
        imgW = reqW;
    if (reqH >= 0)
        imgH = reqH;
    // Nothing will be shown and no size was asked for: the box holds the
    // ALT text whole, a pixel from each edge.
    bool shown = bitmap != nullptr || (url && !failed);
    if (!shown && reqW < 0 && reqH < 0 && altW > 0) {
        imgW = std::min(std::max(imgW, altW + 2), int(kMaxSide));
        imgH = std::min(std::max(imgH, altH + 2), int(kMaxSide));
    }
    if (computed != nullptr)
        ApplyStyledSize();
    w = imgW + 2 * (border + hspace);
    h = imgH + 2 * (border + vspace);
    minWidth = w;
}

void IMG_DocElem::StyledSize(int bandWidth)
{
    bool alone = document != nullptr && document->pictureAlone != Document::PictureAlone::kNo;
    if (computed == nullptr || bandWidth == styledBand || alone)
        return;
    styledBand = bandWidth;
    GetSize();
}

void IMG_DocElem::ApplyStyledSize()
{
    const ComputedStyle& cs = *computed;
    int band = std::max(styledBand, 0);
    auto side = [&](const Length& l, bool percentKnown) {
        if (!l.IsFixed() || (!percentKnown && l.percent != 0))
            return -1;
        return HeldSide(static_cast<long long>(l.Resolve(float(band)) + 0.5f));
    };
    bool known = styledBand >= 0;
    int cssW = side(cs.width, known);
    int cssH = side(cs.height, false);
    int natW = imgW;
    int natH = imgH;
    if (cssW >= 0 && cssH >= 0) {
        imgW = cssW;
        imgH = cssH;
    } else if (cssW >= 0) {
        imgH = natW > 0 ? HeldSide(static_cast<long long>(natH) * cssW / natW) : natH;
        imgW = cssW;
    } else if (cssH >= 0) {
        imgW = natH > 0 ? HeldSide(static_cast<long long>(natW) * cssH / natH) : natW;
        imgH = cssH;
    }
    int mostW = side(cs.maxWidth, known);
    if (mostW >= 0 && imgW > mostW) {
        imgH = imgW > 0 ? HeldSide(static_cast<long long>(imgH) * mostW / imgW) : imgH;
        imgW = mostW;
    }
    int mostH = side(cs.maxHeight, false);
    if (mostH >= 0 && imgH > mostH) {
        imgW = imgH > 0 ? HeldSide(static_cast<long long>(imgW) * mostH / imgH) : imgW;
        imgH = mostH;
    }
    imgW = std::max(imgW, 0);
    imgH = std::max(imgH, 0);
}

int IMG_DocElem::Baseline() const
{
    if (computed == nullptr)
        return kNoBaseline;
    switch (computed->verticalAlign) {
    case VerticalAlign::Top:
    case VerticalAlign::TextTop:
        return kNoBaseline;
    case VerticalAlign::Middle:
        return h / 2 + 3;
    default:
        return h;
    }
}

void IMG_DocElem::draw(DrawingSurface* surface, bool refresh)
{
    if (surface == nullptr)
        return;
    bool had = bitmap != nullptr;
    LoadImage(surface);
    int ix = x + hspace + border;
    int iy = y + vspace + border;
    if (bitmap == nullptr) {
        surface->DrawBadImg(ix, iy, imgW, imgH, style);
        if (!alt.IsEmpty()) {
            // Attribute values are UTF-8, as the reader converted the page.
            const char* text = alt.String();
            int tw = 0;
            int th = 0;
            surface->StringDim(text, style, &tw, &th);
            // Text wider than the box is left out rather than overflow it.
            if (tw + 2 <= imgW)
                surface->DrawString(ix + 1, iy + 1 + th, 0, text, style);
        }
    } else if (!refresh || !had) {
        // A picture shown alone lets the page's background show through
        // where it is transparent.
        if (document == nullptr || document->pictureAlone == Document::PictureAlone::kNo)
            surface->FillRect(ix, iy, imgW, imgH, style);
        surface->DrawImg(ix, iy, imgW, imgH, bitmap);
    }
    if (border > 0 && style != nullptr && style->IsLink()) {
        // One outline per pixel of border, around the picture.
        for (int i = 0; i < border; i++)
            surface->DrawRect(x + hspace + i, y + vspace + i, imgW + 2 * (border - i), imgH + 2 * (border - i), style, 1);
    }
    TagDocElem::draw(surface, refresh);
}
