// URL parsing and resolution: the input is a base and a reference split at
// the first line feed.
#include "Engine/Loading/Url.h"
#include "tests/fuzz/FuzzSupport.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietEngine();
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t cut = text.find('\n');
    std::string base = text.substr(0, cut);
    std::string reference = cut == std::string::npos ? std::string() : text.substr(cut + 1);
    Url b(base.c_str(), nullptr, false, false);
    Url r(reference.c_str(), &b, false, false);
    UrlQuery query;
    query.SetUrl(reference.data(), reference.size());
    Url q(&query, &b, false, false);
    char buffer[256];
    r.ToString(buffer, sizeof buffer);
    return 0;
}
