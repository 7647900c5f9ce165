// URL parsing and resolution: the input is a base and a reference split at
// the first line feed. Nothing is looked up in the cache or fetched: the
// parser and the resolver are what is searched.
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
    UrlQuery baseQuery;
    baseQuery.SetUrl(base.c_str());
    Url b(&baseQuery, nullptr, Url::NoLookup{});
    // The reference as a C string, and whole (NUL bytes included).
    std::string resolved = Url::Resolve(reference.c_str(), &b);
    UrlQuery query;
    query.SetUrl(reference.data(), reference.size());
    Url r(&query, &b, Url::NoLookup{});
    char buffer[256];
    r.ToString(buffer, sizeof buffer);
    r.HostAndPortStr(buffer, sizeof buffer);
    Url::ProtocolOf(reference.c_str());
    // The serialisation of a parsed URL parses to itself, whole (user info
    // and fragment included) and as the cache key.
    if (r.IsValid()) {
        std::string href = r.Record().Serialize();
        UrlRecord again;
        const char* why = nullptr;
        if (!ParseUrl(href, nullptr, &again, &why) || again.Serialize() != href)
            __builtin_trap();
        UrlQuery keyQuery;
        keyQuery.SetUrl(r.String());
        Url key(&keyQuery, nullptr, Url::NoLookup{});
        if (!key.IsValid() || std::string(key.String()) != r.String())
            __builtin_trap();
    }
    if (!resolved.empty()) {
        UrlQuery again;
        again.SetUrl(resolved.c_str());
        Url once(&again, nullptr, Url::NoLookup{});
        if (!once.IsValid() || std::string(once.String()) != resolved)
            __builtin_trap();
    }
    return 0;
}
