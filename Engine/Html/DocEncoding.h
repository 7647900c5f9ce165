#pragma once

// Which encoding the bytes of a page are in: a byte-order mark, the charset
// of the HTTP Content-Type, a META charset or http-equiv Content-Type in the
// first 1024 bytes, then the bytes themselves (valid UTF-8 stays UTF-8),
// and last the user's choice of the Document Encoding menu. A choice the
// user made for this very page comes before all of them. Encodings are the
// conversion constants of Platform/Core/TextConversion.h.

#include "Engine/Forward.h"
#include "Platform/Core/SupportDefs.h"

#include <cstddef>
#include <string>

class DocEncoding {
public:
    // Where the encoding of a page came from.
    enum Source { kChosen, kByteOrderMark, kHttpHeader, kMeta, kUtf8Text, kPreference };

    // How many bytes at the start of a page a META declaration may lie in.
    static constexpr size_t kPrescanBytes = 1024;

    struct Decision {
        uint32 encoding = 0;
        Source source = kPreference;
        size_t bomLength = 0;   // bytes of byte-order mark to skip
        bool validUtf8 = false;   // every byte was checked and is valid UTF-8
    };

    // Reads the opened resource r from its current position (the start) to
    // decide; the caller reopens it before reading the page. chosen < 0:
    // no choice for this page; preference is the menu's choice for pages
    // that say nothing (0: Western, read as Windows-1252).
    static Decision Decide(Resource* r, int32 chosen, uint32 preference);

    // The encoding a charset label names ("utf-8", "ISO-8859-1",
    // "Shift_JIS"), ignoring case and surrounding blanks; false for labels
    // it does not know.
    static bool ForLabel(const std::string& label, uint32* encoding);
    // A byte-order mark at the start of data: its encoding and length.
    static bool FromByteOrderMark(const char* data, size_t n, uint32* encoding, size_t* length);
    // The charset label a META element declares within data, or "".
    static std::string FromMeta(const char* data, size_t n);
    // What a page in encoding is read as: ISO-8859-1 (0) as Windows-1252,
    // the two-byte Unicode of the menu as UTF-16, as browsers do.
    static uint32 ReadAs(uint32 encoding);
};
