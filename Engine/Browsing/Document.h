#pragma once

// Per-page metadata kept by the frame: title, LINK relations, URL and icon.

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
    BBitmap* icon = nullptr;       // the page icon, owned by the LINK element; may be null
};
