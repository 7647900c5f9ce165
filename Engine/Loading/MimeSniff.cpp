#include "Engine/Loading/MimeSniff.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace MimeSniff {
namespace {

// A byte pattern of the standard's tables: pattern and mask of one length,
// and whether leading white space is skipped first. kTagEnd in a pattern
// stands for a tag-terminating byte (0x20 or 0x3E).
constexpr int kTagEnd = -1;

struct Row {
    const char* type;
    int pattern[16];
    uint8_t mask[16];
    int length;
    bool skipWhiteSpace;
};

bool WhiteSpace(unsigned char c) { return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20; }

// Section 4, "pattern matching algorithm".
bool Matches(const Row& row, const unsigned char* bytes, size_t length)
{
    if (length < size_t(row.length))
        return false;
    size_t s = 0;
    if (row.skipWhiteSpace)
        while (s < length && WhiteSpace(bytes[s]))
            s++;
    for (int p = 0; p < row.length; p++, s++) {
        if (s >= length)
            return false;
        if (row.pattern[p] == kTagEnd) {
            if (bytes[s] != 0x20 && bytes[s] != 0x3E)
                return false;
        } else if ((bytes[s] & row.mask[p]) != row.pattern[p]) {
            return false;
        }
    }
    return true;
}

// A row for a text signature: letters match in either case when
// caseless, the rest exactly; tagEnd adds a tag-terminating byte.
Row TextRow(const char* type, const char* text, bool caseless, bool tagEnd, bool skipWhiteSpace)
{
    Row row{type, {}, {}, 0, skipWhiteSpace};
    for (const char* c = text; *c && row.length < 15; c++) {
        unsigned char b = static_cast<unsigned char>(*c);
        bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
        row.mask[row.length] = caseless && letter ? 0xDF : 0xFF;
        row.pattern[row.length] = caseless && letter ? (b & 0xDF) : b;
        row.length++;
    }
    if (tagEnd) {
        row.pattern[row.length] = kTagEnd;
        row.mask[row.length] = 0xFF;
        row.length++;
    }
    return row;
}

// A row of bytes, with 0x00 in the mask for the bytes that are not looked at.
Row ByteRow(const char* type, std::initializer_list<int> pattern, std::initializer_list<int> mask = {})
{
    Row row{type, {}, {}, 0, false};
    for (int b : pattern)
        row.pattern[row.length++] = b;
    int i = 0;
    for (int m : mask)
        row.mask[i++] = uint8_t(m);
    for (; i < row.length; i++)
        row.mask[i] = 0xFF;
    return row;
}

// Section 7.1 step 1: the rows looked at only with the sniff-scriptable
// flag set.
const std::vector<Row>& ScriptableRows()
{
    static const std::vector<Row> rows = [] {
        std::vector<Row> r;
        for (const char* tag : {"<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT",
                 "<TABLE", "<A", "<STYLE", "<TITLE", "<B", "<BODY", "<BR", "<P", "<!--"})
            r.push_back(TextRow("text/html", tag, true, true, true));
        r.push_back(TextRow("text/xml", "<?xml", false, false, true));
        r.push_back(TextRow("application/pdf", "%PDF-", false, false, false));
        return r;
    }();
    return rows;
}

// Steps 2 and 3: PostScript and the byte-order marks.
const std::vector<Row>& MarkRows()
{
    static const std::vector<Row> rows = {
        TextRow("application/postscript", "%!PS-Adobe-", false, false, false),
        ByteRow("text/plain", {0xFE, 0xFF, 0x00, 0x00}, {0xFF, 0xFF, 0x00, 0x00}),
        ByteRow("text/plain", {0xFF, 0xFE, 0x00, 0x00}, {0xFF, 0xFF, 0x00, 0x00}),
        ByteRow("text/plain", {0xEF, 0xBB, 0xBF, 0x00}, {0xFF, 0xFF, 0xFF, 0x00}),
    };
    return rows;
}

// Section 6.1, pictures; 6.2, audio and video with fixed signatures; 6.4,
// archives.
const std::vector<Row>& PictureRows()
{
    static const std::vector<Row> rows = {
        ByteRow("image/x-icon", {0x00, 0x00, 0x01, 0x00}),
        ByteRow("image/x-icon", {0x00, 0x00, 0x02, 0x00}),
        TextRow("image/bmp", "BM", false, false, false),
        TextRow("image/gif", "GIF87a", false, false, false),
        TextRow("image/gif", "GIF89a", false, false, false),
        ByteRow("image/webp", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P'},
            {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
        ByteRow("image/png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}),
        ByteRow("image/jpeg", {0xFF, 0xD8, 0xFF}),
    };
    return rows;
}

const std::vector<Row>& MediaRows()
{
    static const std::vector<Row> rows = {
        TextRow("audio/basic", ".snd", false, false, false),
        ByteRow("audio/aiff", {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'I', 'F', 'F'},
            {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
        TextRow("audio/mpeg", "ID3", false, false, false),
        ByteRow("application/ogg", {'O', 'g', 'g', 'S', 0x00}),
        ByteRow("audio/midi", {'M', 'T', 'h', 'd', 0x00, 0x00, 0x00, 0x06}),
        ByteRow("video/avi", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '},
            {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
        ByteRow("audio/wave", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'},
            {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
    };
    return rows;
}

const std::vector<Row>& ArchiveRows()
{
    static const std::vector<Row> rows = {
        ByteRow("application/x-gzip", {0x1F, 0x8B, 0x08}),
        ByteRow("application/zip", {'P', 'K', 0x03, 0x04}),
        ByteRow("application/x-rar-compressed", {'R', 'a', 'r', ' ', 0x1A, 0x07, 0x00}),
    };
    return rows;
}

const char* FirstMatch(const std::vector<Row>& rows, const unsigned char* bytes, size_t length)
{
    for (const Row& row : rows)
        if (Matches(row, bytes, length))
            return row.type;
    return nullptr;
}

// Section 6.2.1, "signature for MP4": an ftyp box that names an mp4 brand.
bool IsMp4(const unsigned char* b, size_t length)
{
    if (length < 12)
        return false;
    uint32_t boxSize = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    if (length < boxSize || boxSize % 4 != 0)
        return false;
    if (std::memcmp(b + 4, "ftyp", 4) != 0)
        return false;
    if (std::memcmp(b + 8, "mp4", 3) == 0)
        return true;
    for (size_t at = 16; at + 3 <= boxSize; at += 4)
        if (std::memcmp(b + at, "mp4", 3) == 0)
            return true;
    return false;
}

// Section 6.2.2, "signature for WebM": an EBML header whose DocType
// element (0x42 0x82) within its first 38 bytes says "webm".
bool IsWebm(const unsigned char* b, size_t length)
{
    static const unsigned char kEbml[] = {0x1A, 0x45, 0xDF, 0xA3};
    if (length < 4 || std::memcmp(b, kEbml, 4) != 0)
        return false;
    for (size_t at = 4; at + 1 < length && at < 38; at++) {
        if (b[at] != 0x42 || b[at + 1] != 0x82)
            continue;
        size_t i = at + 2;
        if (i >= length)
            return false;
        // The size of the element's size, a variable-length integer.
        size_t sizeLength = 1;
        for (unsigned mask = 0x80; sizeLength < 8 && !(b[i] & mask); mask >>= 1)
            sizeLength++;
        i += sizeLength;
        // The name may come after padding zeros.
        while (i < length && b[i] == 0x00)
            i++;
        return i + 4 <= length && std::memcmp(b + i, "webm", 4) == 0;
    }
    return false;
}

// Sections 6.1 to 6.4 and step 7 of 7.1: what the header is when it is no
// page of a kind the first steps name.
std::string Rest(const unsigned char* bytes, size_t length)
{
    if (const char* type = FirstMatch(PictureRows(), bytes, length))
        return type;
    if (const char* type = FirstMatch(MediaRows(), bytes, length))
        return type;
    if (IsMp4(bytes, length))
        return "video/mp4";
    if (IsWebm(bytes, length))
        return "video/webm";
    // An MP3 stream without its ID3 header is left to the last step: its
    // frames hold binary data bytes, so it is application/octet-stream, a
    // download as audio/mpeg would be.
    if (const char* type = FirstMatch(ArchiveRows(), bytes, length))
        return type;
    return HasBinaryByte(bytes, length) ? "application/octet-stream" : "text/plain";
}

}   // namespace

bool HasBinaryByte(const unsigned char* bytes, size_t length)
{
    length = std::min(length, kHeaderBytes);
    for (size_t i = 0; i < length; i++) {
        unsigned char c = bytes[i];
        if (c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F))
            return true;
    }
    return false;
}

std::string UnknownType(const unsigned char* bytes, size_t length)
{
    length = bytes ? std::min(length, kHeaderBytes) : 0;
    if (const char* type = FirstMatch(ScriptableRows(), bytes, length))
        return type;
    if (const char* type = FirstMatch(MarkRows(), bytes, length))
        return type;
    return Rest(bytes, length);
}

std::string TextOrBinary(const unsigned char* bytes, size_t length)
{
    length = bytes ? std::min(length, kHeaderBytes) : 0;
    // Byte-order marks of UTF-16 and UTF-8 (two bytes suffice for UTF-16).
    if (length >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE)))
        return "text/plain";
    if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return "text/plain";
    if (!HasBinaryByte(bytes, length))
        return "text/plain";
    return Rest(bytes, length);
}

}   // namespace MimeSniff
