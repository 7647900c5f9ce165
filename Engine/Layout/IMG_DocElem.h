#pragma once

// IMG_DocElem: a picture. When the document is attached to a frame it asks
// for its picture through the URL layer and the cache, which fetch it in
// the background; once the data is there the page's pictures decode it
// (once, off the drawing path) and the element draws it. Its size comes
// from WIDTH and HEIGHT where given (WIDTH may be a percentage of the band),
// else from the decoded picture, else 15 x 15 pixels; until the picture is
// there, and when it cannot be shown, a placeholder box with the ALT text
// (or SRC's file name, unless SRC is a data: URL) stands in its place, the
// text drawn where it fits. A picture that will not be shown and has
// neither WIDTH nor HEIGHT gets a box that fits its ALT text whole. Inside
// a link it has a one-pixel
// outline unless BORDER says otherwise.
//
// Sizes are document pixels. Drawn sides are held to kMaxSide and spaces to
// kMaxSpace whatever the attributes say; negative values are ignored.
//
// With the page's styles, width, height, max-width and max-height size the
// picture (percentages of the band it is placed in, the other side keeping
// the picture's proportions), and the picture's bottom sits on its line's
// baseline (its middle with vertical-align middle, its top with top).
//
// On a page that is a picture shown alone (Document::pictureAlone) the
// picture is centred in the drawing area, scaled down to fit it unless it
// is shown at its full size.

#include "Engine/Base/StrRef.h"
#include "Engine/Layout/PagePictures.h"
#include "Engine/Layout/TagDocElem.h"

#include <memory>

class IMG_DocElem : public TagDocElem {
public:
    static constexpr int kMaxSide = 10000;
    static constexpr int kMaxSpace = 1000;
    // The side of the placeholder of a picture without sizes.
    static constexpr int kPlaceholderSide = 15;

    // Takes tag and attrs over.
    IMG_DocElem(Tag* tag, TagAttr* attrs);
    ~IMG_DocElem() override;

    // Keeps document, which holds the page's pictures.
    void RelationSet(DrawingSurface* surface, Document* document) override;
    void geometry(DrawingSurface* surface) override;
    void dynamicGeometry(DrawingSurface* surface) override;
    void draw(DrawingSurface* surface, bool refresh) override;
    int Baseline() const override;
    void StyledSize(int bandWidth) override;

    // Takes the picture once its data has arrived (starting its decode, or
    // collecting it), then GetSize.
    void LoadImage(DrawingSurface* surface);
    void GetSize();

    StrRef alt;
    StrRef src;
    int hspace = 0;
    int vspace = 0;
    int border = 1;
    BBitmap* bitmap = nullptr;   // not owned: the page's picture, shared
    bool failed = false;         // no further attempt is made
    bool hasAlt = false;         // an ALT attribute gave alt
    int imgW = -1;
    int imgH = -1;
    int reqW = -1;
    int reqH = -1;
    std::unique_ptr<Url> url;

private:
    // WIDTH against the band width base (0 in geometry).
    void ReadWidth(int base);
    // The size the page's styles give the picture, against the band width
    // it was last placed in.
    void ApplyStyledSize();
    int styledBand = -1;
    // On a picture shown alone: the size scaled down to the drawing area
    // (unless at full size), and the spaces that centre it there.
    void PlaceAlone(const DrawingSurface* surface);

    Document* document = nullptr;   // not owned: the page's
    std::shared_ptr<PagePictures::Picture> picture;
    bool widthIsPercent = false;
    // The ALT text's size in the element's style (0 without ALT).
    int altW = 0;
    int altH = 0;
    // Data announced but empty was reported in this formatting: the next
    // attempt waits for the next one.
    bool emptyReported = false;
};
