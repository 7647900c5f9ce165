#pragma once

// SVG_DocElem: an SVG picture written in the page, an svg element. The
// reader hands it the element's markup, which the page's pictures draw
// through the SVG renderer (once, off the drawing path) at the size the
// markup states (SvgPicture::Size: its width and height, else its viewBox,
// else 300 x 150); that size is known before the picture is drawn. Until
// the picture is there, when it cannot be drawn, and with pictures off, a
// placeholder box of that size stands in its place. The element's text is
// never page text: the reader keeps it in the markup.
//
// Sizes are document pixels, held to IMG_DocElem::kMaxSide.

#include "Engine/Layout/PagePictures.h"
#include "Engine/Layout/TagDocElem.h"

#include <memory>
#include <string>

class SVG_DocElem : public TagDocElem {
public:
    // Takes tag and attrs over.
    SVG_DocElem(Tag* tag, TagAttr* attrs);
    ~SVG_DocElem() override;

    // The element's markup, from its "<svg" to its "</svg>", as an SVG
    // document the renderer reads.
    void SetMarkup(std::string text) { markup = std::move(text); }
    const std::string& Markup() const { return markup; }

    // Keeps document, which holds the page's pictures.
    void RelationSet(DrawingSurface* surface, Document* document) override;
    void geometry(DrawingSurface* surface) override;
    void dynamicGeometry(DrawingSurface* surface) override;
    void draw(DrawingSurface* surface, bool refresh) override;

    // The picture once its decode is over, else null (not owned: the page's).
    BBitmap* Bitmap() const { return bitmap; }

private:
    // Starts the decode once, or collects it.
    void Load();

    std::string markup;
    Document* document = nullptr;   // not owned: the page's
    std::shared_ptr<PagePictures::Picture> picture;
    BBitmap* bitmap = nullptr;      // not owned
    bool failed = false;            // no (further) attempt is made
};
