#include "Engine/Loading/DownloadName.h"

#include "Engine/Base/Hex.h"
#include "Engine/Base/Utf8.h"

#include <cstring>
#include <strings.h>

namespace DownloadName {
namespace {

// Characters that reorder or hide text: a name such as
// "invoice\u202Efdp.exe" would show as "invoiceexe.pdf".
bool Invisible(uint32_t cp)
{
    return (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x2069)
        || cp == 0xFEFF || cp == 0x061C;
}

uint32_t DecodeAt(const unsigned char* s, int length)
{
    if (length == 1)
        return s[0];
    uint32_t cp = s[0] & (0xFF >> (length + 1));
    for (int i = 1; i < length; i++)
        cp = cp << 6 | (s[i] & 0x3F);
    return cp;
}

bool TrimmedAtEdge(char c) { return c == ' ' || c == '\t' || c == '.'; }

// Where the extension of name starts (its size when it has none): the
// last dot, or the one before "tar" in a compound extension. A dot that
// starts the name, or an extension longer than 20 bytes, is no extension.
size_t ExtensionAt(const std::string& name)
{
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.size() - dot > 20)
        return name.size();
    if (dot >= 5 && strncasecmp(name.c_str() + dot - 4, ".tar", 4) == 0)
        return dot - 4;
    return dot;
}

}   // namespace

std::string Safe(const std::string& given)
{
    // A name, never a path.
    size_t cut = given.find_last_of("/\\");
    std::string name = cut == std::string::npos ? given : given.substr(cut + 1);

    std::string clean;
    const auto* s = reinterpret_cast<const unsigned char*>(name.data());
    for (size_t i = 0; i < name.size();) {
        int length = Utf8SequenceAt(s + i, name.size() - i);
        if (length <= 0) {
            clean += '_';
            i++;
            continue;
        }
        uint32_t cp = DecodeAt(s + i, length);
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F))
            clean += '_';
        else if (!Invisible(cp))
            clean.append(name, i, size_t(length));
        i += size_t(length);
    }
    size_t start = 0;
    while (start < clean.size() && TrimmedAtEdge(clean[start]))
        start++;
    size_t end = clean.size();
    while (end > start && TrimmedAtEdge(clean[end - 1]))
        end--;
    clean = clean.substr(start, end - start);

    if (clean.size() > kMaxBytes) {
        // The stem is cut, at a character's edge; the extension stays.
        size_t at = ExtensionAt(clean);
        std::string extension = clean.substr(at);
        size_t keep = kMaxBytes - extension.size();
        while (keep > 0 && (static_cast<unsigned char>(clean[keep]) & 0xC0) == 0x80)
            keep--;
        clean = clean.substr(0, keep) + extension;
    }
    return clean.empty() ? "download" : clean;
}

std::string Choose(const std::string& headerName, const char* path)
{
    if (!headerName.empty())
        return Safe(headerName);
    std::string segment = path ? path : "";
    size_t query = segment.find_first_of("?#");
    if (query != std::string::npos)
        segment.erase(query);
    size_t slash = segment.rfind('/');
    if (slash != std::string::npos)
        segment.erase(0, slash + 1);
    std::string decoded;
    for (size_t i = 0; i < segment.size(); i++) {
        if (segment[i] == '%' && i + 2 < segment.size() && HexDigitValue(segment[i + 1]) >= 0
            && HexDigitValue(segment[i + 2]) >= 0) {
            decoded += char(HexDigitValue(segment[i + 1]) * 16 + HexDigitValue(segment[i + 2]));
            i += 2;
        } else {
            decoded += segment[i];
        }
    }
    return Safe(decoded);
}

std::string Numbered(const std::string& name, int n)
{
    size_t at = ExtensionAt(name);
    return name.substr(0, at) + " (" + std::to_string(n) + ")" + name.substr(at);
}

}   // namespace DownloadName
