#pragma once

// data: URLs (RFC 2397), read as the Fetch Standard's data: URL processor
// reads them (https://fetch.spec.whatwg.org/#data-url-processor):
// "data:[<media type>][;base64],<data>", the data percent-encoded or in
// base64 (white space allowed, padding optional). A media type that cannot
// be read, or none, is "text/plain" in US-ASCII; one that starts with ";"
// is a text/plain with those parameters.
//
// The data is the location itself: it is never fetched, never queued to a
// download worker and never kept in the disk cache. Its decoded size is
// held to kMaxBytes, the largest picture the decoders read.
//
// Threads: plain functions.

#include "Engine/Forward.h"

#include <cstdint>
#include <string>
#include <string_view>

struct DataUrlBody {
    std::string mimeType;   // the essence, lower case: "image/png"
    std::string charset;    // the charset parameter, "" when none
    std::string bytes;
};

class DataUrl {
public:
    static constexpr int64_t kMaxBytes = 64LL * 1024 * 1024;

    // Reads the serialised URL (without fragment, "data:" first) into out;
    // false, with reason set to words a person reads, when it has no ","
    // before its data, its base64 cannot be decoded or its data is larger
    // than kMaxBytes.
    static bool Read(std::string_view url, DataUrlBody* out, const char** reason);
    // A resource holding what url reads as (its type, charset and bytes),
    // or null with reason set.
    static Resource* MakeResource(std::string_view url, const char** reason);
    // The first characters of a long location and its length, for messages
    // about it: a data: URL may be megabytes long.
    static std::string Abbreviated(std::string_view location);
};

// The protocol table's getter for "data:".
int dataGetter(Url* url, Resource** result);
