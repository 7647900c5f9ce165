#include "Engine/Browsing/PicturePage.h"

#include "Engine/Loading/Resource.h"
#include "Platform/Core/DataIO.h"
#include "Platform/Core/Node.h"

#include <cstring>
#include <string>

bool IsPicture(Resource* res)
{
    if (res == nullptr || res->size == 0)
        return false;
    const char* type = res->mimeType;
    char fileType[256];
    // A local file says what it holds through the platform's type.
    if (type == nullptr && res->CachedFile() != nullptr
        && get_mime_type(res->CachedFile(), fileType, sizeof fileType) == B_OK)
        type = fileType;
    return type != nullptr && std::strncmp(type, "image/", 6) == 0;
}

Resource* MakePicturePage(const char* location)
{
    // The location as an attribute value: what markup or a reference would
    // read is written as references.
    std::string src;
    for (const char* c = location ? location : ""; *c; c++) {
        switch (*c) {
        case '&': src += "&amp;"; break;
        case '"': src += "&quot;"; break;
        default: src += *c; break;
        }
    }
    std::string page = "<img src=\"" + src + "\" alt=\"\">\n";
    auto* io = new BMallocIO;
    io->Write(page.data(), page.size());
    io->Seek(0, SEEK_SET);
    auto* r = new MemoryResource;
    r->SetData(io);
    r->size = int32_t(page.size());
    r->SetMimeType("text/html");
    return r;
}
