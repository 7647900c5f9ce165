#include "Engine/Browsing/PicturePage.h"

#include "Engine/Loading/Resource.h"

#include <cstring>
#include <string>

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
    std::string page = std::string("<body bgcolor=\"") + kPictureBackground + "\"><img src=\"" + src + "\" alt=\"\">\n";
    return MemoryResource::Holding(page, "text/html");
}
