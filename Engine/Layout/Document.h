#pragma once

// Document: what the elements of a page reach of the page they belong to,
// and what they leave there for the window: its URL (the base of their
// links, pictures and form actions), title, LINK relations and icon, and
// the page's decoded pictures with the window told when decodes end. The
// frame that shows the page owns it and hands it to the page's elements
// (RelationSet); the window reads title, links and icon from it.
//
// Thread: the window's.

#include "Engine/Base/StrRef.h"
#include "Engine/Forward.h"

#include <cstdint>
#include <memory>

// Posted to a page's window when the style sheets its page waited for are
// in (or its size changes what they say): the window builds the page again.
constexpr uint32_t kMsgStylesArrived = 0x43535361;   // 'CSSa'

class Document {
public:
    // window (not owned) is told when the page's pictures are decoded; may
    // be null.
    explicit Document(BLooper* window = nullptr);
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

    // The page is a picture shown alone (a location that holds a picture):
    // its picture is centred in the drawing area, scaled down to fit it or
    // at its full size. The frame sets it for each page and toggles it.
    enum class PictureAlone { kNo, kFitted, kFullSize };
    PictureAlone pictureAlone = PictureAlone::kNo;

    // The decoded pictures of the page shown, made on first use. The frame
    // drops them with the page, after its elements.
    PagePictures* Pictures();
    PagePictures* PicturesIfAny() const { return pictures.get(); }
    void DropPictures();

private:
    BLooper* window;   // not owned
    std::unique_ptr<PagePictures> pictures;
};
