#pragma once

// LINK_DocElem: a related document. Relations other than the page icon go
// to the page's Document (up to Document::kMaxLinks, for the link bar);
// the icon ("icon" or "shortcut icon", any case) is fetched in the
// background, taken at the first formatting after it has arrived (tried
// once: a download that ends without it gives it up), decoded by the page's
// pictures and handed to the document for the toolbar.

#include "Engine/Layout/PagePictures.h"
#include "Engine/Layout/TagDocElem.h"

#include <memory>

class LINK_DocElem : public TagDocElem {
public:
    // Takes tag and attrs over.
    LINK_DocElem(Tag* tag, TagAttr* attrs);
    ~LINK_DocElem() override;
    void RelationSet(DrawingSurface* surface, Document* document) override;
    void dynamicGeometry(DrawingSurface* surface) override;

    std::unique_ptr<Url> url;   // the icon being fetched, until it has arrived

private:
    Document* document = nullptr;   // not owned: the page's
    std::shared_ptr<PagePictures::Picture> icon;   // being decoded, then shown
};
