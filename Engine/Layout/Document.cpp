/*
 * Manages what a page's elements share, making the picture store on first request.
 */
#include "Engine/Layout/Document.h"

#include "Engine/Layout/PagePictures.h"
#include "Engine/Loading/Url.h"

Document::Document(BLooper* w) : window(w) {}

Document::~Document()
{
    for (int i = kMaxLinks - 1; i >= 0; i--)
        linkHref[i].Free();
    for (int i = kMaxLinks - 1; i >= 0; i--)
        linkRel[i].Free();
}

PagePictures* Document::Pictures()
{
    if (!pictures)
        pictures = std::make_unique<PagePictures>(window);
    return pictures.get();
}

void Document::DropPictures()
{
    // Cleared along with the pictures that own the bitmap, or it would dangle.
    icon = nullptr;
    pictures.reset();
}
