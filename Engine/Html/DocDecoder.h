#pragma once

// DocDecoder: the text of a resource as UTF-8, for the input reader. It
// reads the resource's bytes in its encoding, converts them through the
// platform's text conversion, and gives the result in pieces of any size; a
// character cut by the end of one read of the resource is completed by the
// next. Bytes that are no character of the encoding become U+FFFD.
//
// Thread: the thread of the parse that owns it.

#include "Engine/Forward.h"
#include "Platform/Core/SupportDefs.h"

#include <vector>

class DocDecoder {
public:
    // The bytes of resource as they are (not owned; opened by the caller).
    explicit DocDecoder(Resource* resource);
    // The bytes of resource read as encoding (a conversion constant), after
    // skip bytes (a byte-order mark). validUtf8: the bytes are known to be
    // valid UTF-8, so they are passed on unchecked.
    DocDecoder(Resource* resource, uint32 encoding, size_t skip, bool validUtf8 = false);
    DocDecoder(const DocDecoder&) = delete;
    DocDecoder& operator=(const DocDecoder&) = delete;

    // Writes up to room bytes of UTF-8 to out; fewer only at the end of the
    // text. Returns the number written.
    int Read(char* out, int room);

private:
    enum Mode { kCopy, kCheckUtf8, kConvert };

    // Reads and decodes the next piece of the resource into text; false
    // when nothing is left.
    bool Fill();
    void DecodeUtf8(bool atEnd);
    void Convert(bool atEnd);
    void AppendReplacement();

    Resource* resource;   // not owned
    Mode mode = kCopy;
    uint32 encoding = 0;
    int32 state = 0;      // shift state of stateful encodings
    size_t skip = 0;
    bool ended = false;
    std::vector<char> raw;    // bytes read and not yet decoded
    size_t rawLength = 0;
    std::vector<char> text;   // decoded and not yet read
    std::vector<char> converted;   // what the conversion wrote
    size_t textStart = 0;
};
