/*
 * Read hands out decoded text and calls Fill whenever that runs dry. Fill reads the next piece
 * behind the bytes left in raw, drops what is still to be skipped and decodes by mode; a character
 * cut by the end of the piece stays at the front of raw for the next call. Plain copying with
 * nothing to skip bypasses both buffers. Once the resource gives no more, a last pass turns an
 * unfinished character into U+FFFD.
 */
#include "Engine/Html/DocDecoder.h"

#include "Engine/Base/Utf8.h"
#include "Engine/Html/DocEncoding.h"
#include "Engine/Loading/Resource.h"
#include "Platform/Core/TextConversion.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr size_t kPiece = 8192;
// What the conversion writes for bytes without a character.
constexpr char kSubstitute = 0x1A;

}   // namespace

// raw stays empty here: with kCopy and no skip, Read never reaches Fill, which needs that buffer.
DocDecoder::DocDecoder(Resource* r) : resource(r) {}

DocDecoder::DocDecoder(Resource* r, uint32 e, size_t s, bool validUtf8) : resource(r), skip(s)
{
    encoding = DocEncoding::ReadAs(e);
    if (encoding == B_UTF8_CONVERSION)
        mode = validUtf8 ? kCopy : kCheckUtf8;
    else
        mode = kConvert;
    raw.resize(kPiece);
}

int DocDecoder::Read(char* out, int room)
{
    if (!resource || !out || room <= 0)
        return 0;
    int written = 0;
    while (written < room) {
        if (textStart < text.size()) {
            size_t n = std::min(text.size() - textStart, size_t(room - written));
            std::memcpy(out + written, text.data() + textStart, n);
            textStart += n;
            written += int(n);
            continue;
        }
        if (mode == kCopy && skip == 0) {
            // Straight into the caller's buffer.
            if (ended)
                break;
            int n = resource->ReadChar(out + written, static_cast<unsigned long>(room - written));
            if (n <= 0) {
                ended = true;
                break;
            }
            written += n;
            continue;
        }
        if (!Fill())
            break;
    }
    return written;
}

// True does not promise text: a piece may hold only skipped bytes or the start of a character, and
// Read then calls again. False means no text, no bytes left in raw and the resource at its end.
bool DocDecoder::Fill()
{
    text.clear();
    textStart = 0;
    if (ended && rawLength == 0)
        return false;
    bool atEnd = ended;
    if (!ended) {
        int n = resource->ReadChar(raw.data() + rawLength, static_cast<unsigned long>(raw.size() - rawLength));
        if (n <= 0)
            atEnd = ended = true;
        else
            rawLength += size_t(n);
    }
    // The skip can outlast one read: with 3 to skip and 2 bytes read, both go and 1 is left for
    // the next piece.
    if (skip > 0) {
        size_t k = std::min(skip, rawLength);
        std::memmove(raw.data(), raw.data() + k, rawLength - k);
        rawLength -= k;
        skip -= k;
    }
    if (mode == kCopy) {
        text.assign(raw.data(), raw.data() + rawLength);
        rawLength = 0;
    } else if (mode == kCheckUtf8) {
        DecodeUtf8(atEnd);
    } else {
        Convert(atEnd);
    }
    return !text.empty() || !(ended && rawLength == 0);
}

void DocDecoder::AppendReplacement() { text.insert(text.end(), kReplacementUtf8, kReplacementUtf8 + 3); }

void DocDecoder::DecodeUtf8(bool atEnd)
{
    auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
    size_t i = 0;
    text.reserve(rawLength + 16);
    while (i < rawLength) {
        size_t valid = Utf8ValidPrefix(bytes + i, rawLength - i);
        text.insert(text.end(), raw.data() + i, raw.data() + i + valid);
        i += valid;
        if (i >= rawLength)
            break;
        // A negative length is a sequence cut by the end of the bytes: E2 82 waits in raw for its
        // AC, or becomes one U+FFFD if the resource has ended. Other bad bytes are replaced one at
        // a time.
        int length = Utf8SequenceAt(bytes + i, rawLength - i);
        if (length < 0 && !atEnd)
            break;   // completed by the next piece
        AppendReplacement();
        // A cut sequence at the very end is one broken character.
        i = length < 0 ? rawLength : i + 1;
    }
    std::memmove(raw.data(), raw.data() + i, rawLength - i);
    rawLength -= i;
}

void DocDecoder::Convert(bool atEnd)
{
    // Four bytes of UTF-8 are the most one source byte gives.
    std::vector<char>& out = converted;
    out.resize(4 * rawLength + 4);
    int32 sourceLength = int32(rawLength);
    int32 destLength = int32(out.size());
    // The lengths go in as sizes and come back as bytes used and bytes written. state carries over
    // between pieces, so a shift begun in one still holds in the next.
    if (convert_to_utf8(encoding, raw.data(), &sourceLength, out.data(), &destLength, &state, kSubstitute) != B_OK) {
        // An encoding the conversion does not know: the bytes as they are.
        std::memcpy(out.data(), raw.data(), rawLength);
        sourceLength = destLength = int32(rawLength);
    }
    text.reserve(size_t(destLength) + 16);
    for (int32 i = 0; i < destLength; i++) {
        if (out[size_t(i)] == kSubstitute)
            AppendReplacement();
        else
            text.push_back(out[size_t(i)]);
    }
    size_t used = size_t(sourceLength);
    if (atEnd && used < rawLength) {
        // The text ends inside a character.
        AppendReplacement();
        // Counting the rest as used empties raw, which lets the next Fill return false.
        used = rawLength;
    }
    std::memmove(raw.data(), raw.data() + used, rawLength - used);
    rawLength -= used;
}
