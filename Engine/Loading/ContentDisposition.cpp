#include "Engine/Loading/ContentDisposition.h"

#include "Engine/Base/Hex.h"
#include "Engine/Base/Utf8.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

// RFC 9110 token characters.
bool TokenChar(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7F && !std::strchr("()<>@,;:\\\"/[]?={}", c);
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Bytes that are not UTF-8 as ISO-8859-1 characters.
std::string Latin1ToUtf8(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        char encoded[4];
        out.append(encoded, EncodeUtf8(c, encoded));
    }
    return out;
}

std::string AsUtf8(const std::string& bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    return Utf8ValidPrefix(b, bytes.size()) == bytes.size() ? bytes : Latin1ToUtf8(bytes);
}

// A parameter value at p: a quoted string (backslash escapes) or a token
// run; p ends past it.
std::string ReadValue(const char*& p)
{
    std::string value;
    if (*p == '"') {
        for (p++; *p && *p != '"'; p++) {
            if (*p == '\\' && p[1])
                p++;
            value += *p;
        }
        if (*p == '"')
            p++;
        return value;
    }
    // Beyond the grammar, as servers write it: anything up to ";".
    while (*p && *p != ';')
        value += *p++;
    while (!value.empty() && Blank(value.back()))
        value.pop_back();
    return value;
}

// An RFC 8187 ext-value: charset'language'pct-encoded; false for a charset
// other than UTF-8 and ISO-8859-1, or bytes that are not what it names.
bool DecodeExtValue(const std::string& text, std::string* out)
{
    size_t first = text.find('\'');
    size_t second = first == std::string::npos ? first : text.find('\'', first + 1);
    if (second == std::string::npos)
        return false;
    std::string charset = Lower(text.substr(0, first));
    std::string bytes;
    for (size_t i = second + 1; i < text.size(); i++) {
        char c = text[i];
        if (c == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0) {
            bytes += char(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        } else if (c == '%') {
            return false;
        } else {
            bytes += c;
        }
    }
    if (charset == "utf-8") {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
        if (Utf8ValidPrefix(b, bytes.size()) != bytes.size())
            return false;
        *out = bytes;
        return true;
    }
    if (charset == "iso-8859-1") {
        *out = Latin1ToUtf8(bytes);
        return true;
    }
    return false;
}

}   // namespace

ContentDisposition ContentDisposition::Parse(const char* value)
{
    ContentDisposition d;
    const char* p = value ? value : "";
    while (Blank(*p))
        p++;
    std::string type;
    while (TokenChar(*p))
        type += *p++;
    while (Blank(*p))
        p++;
    // "filename=x" names no type: the header is not one that can be read.
    if (type.empty() || (*p != ';' && *p != '\0'))
        return d;
    d.valid = true;
    d.type = Lower(type);
    d.attachment = d.type != "inline";

    bool haveName = false;
    bool seenExtended = false;
    bool haveExtended = false;
    std::string name;
    std::string extended;
    while (*p == ';') {
        p++;
        while (Blank(*p))
            p++;
        std::string key;
        while (TokenChar(*p) || *p == '*')
            key += *p++;
        while (Blank(*p))
            p++;
        if (*p != '=') {
            // A parameter without a value: skipped to the next one.
            while (*p && *p != ';')
                p++;
            continue;
        }
        p++;
        while (Blank(*p))
            p++;
        std::string v = ReadValue(p);
        while (*p && *p != ';')
            p++;
        key = Lower(key);
        if (key == "filename" && !haveName) {
            haveName = true;
            name = AsUtf8(v);
        } else if (key == "filename*" && !seenExtended) {
            seenExtended = true;
            haveExtended = DecodeExtValue(v, &extended);
        }
    }
    d.filename = haveExtended ? extended : name;
    return d;
}
