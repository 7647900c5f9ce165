#pragma once

// Per-page metadata kept by the frame: title, LINK relations, URL and icon,
// and the page's decoded pictures.

#include "Engine/Base/StrRef.h"
#include "Engine/Forward.h"

#include <cstdint>
#include <memory>

class Document {
public:
    Document();
    ~Document();   // releases linkHref then linkRel, each from the last entry
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    static constexpr int kMaxLinks = 10;

    const char* title = nullptr;   // not owned: the title element's text
    int32_t linkCount = 0;         // 0 to 10
    StrRef linkRel[kMaxLinks];
    StrRef linkHref[kMaxLinks];
    std::unique_ptr<Url> url;      // the document shown; null before the first page
    // The page icon, decoded for a LINK element (not owned: it belongs to
    // the page's pictures); may be null.
    BBitmap* icon = nullptr;

    // The decoded pictures of the page shown, made on first use with window
    // (not owned) as the looper told of finished decodes. The frame drops
    // them with the page, after its elements.
    PagePictures* Pictures(BLooper* window);
    PagePictures* PicturesIfAny() const { return pictures.get(); }
    void DropPictures();

private:
    std::unique_ptr<PagePictures> pictures;
};
