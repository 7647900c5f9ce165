/*
 * Builds and releases a page's metadata where Url is complete, as unique_ptr needs.
 */
#include "Engine/Browsing/Document.h"

#include "Engine/Loading/Url.h"

Document::Document() = default;

Document::~Document()
{
    for (int i = kMaxLinks - 1; i >= 0; i--)
        linkHref[i].Free();
    for (int i = kMaxLinks - 1; i >= 0; i--)
        linkRel[i].Free();
}
