/*
 * Turns the text of a data: URL into bytes, an essence and a charset, and wraps them as a resource
 * in memory. Control runs from dataGetter through MakeResource to Read, which splits the text at
 * its first comma, percent-decodes what follows, undoes base64 when the type ends in that marker,
 * and parses the type last. A failure travels back as a pointer to a string literal, which
 * dataGetter logs and hands to SetGetterReason.
 */
#include "Engine/Loading/DataUrl.h"

#include "Engine/Base/Hex.h"
#include "Engine/Base/Trace.h"
#include "Engine/Loading/GetterReason.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/Url.h"
#include "Platform/Core/DataIO.h"

#include <algorithm>
#include <memory>

namespace {

bool IsAsciiWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The result is a view of the caller's characters and must not outlive them. The strip function
// decides what counts as white space: form feed is in one of the two sets here and not in the
// other.
std::string_view Trim(std::string_view s, bool (*strip)(char))
{
    while (!s.empty() && strip(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && strip(s.back()))
        s.remove_suffix(1);
    return s;
}

bool IsHttpWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The characters of a token of the MIME type grammar.
bool IsTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view s)
{
    // The empty test is needed because all_of is true for an empty range, which would let "/png"
    // or "image/" through.
    return !s.empty() && std::all_of(s.begin(), s.end(), IsTokenChar);
}

// The MIME type parser, as far as a picture or a page needs it: the
// essence and the charset parameter. False for no valid type/subtype.
bool ParseMimeType(std::string_view s, std::string* essence, std::string* charset)
{
    s = Trim(s, IsHttpWhitespace);
    size_t slash = s.find('/');
    if (slash == std::string_view::npos)
        return false;
    std::string_view type = s.substr(0, slash);
    size_t semicolon = s.find(';', slash);
    std::string_view subtype = Trim(s.substr(slash + 1, semicolon == std::string_view::npos ? std::string_view::npos
                                                                                      : semicolon - slash - 1),
        IsHttpWhitespace);
    if (!IsToken(type) || !IsToken(subtype))
        return false;
    // The outputs are first touched here, so a false return leaves both as they were.
    essence->clear();
    for (char c : type)
        essence->push_back(Lower(c));
    essence->push_back('/');
    for (char c : subtype)
        essence->push_back(Lower(c));
    charset->clear();
    while (semicolon != std::string_view::npos) {
        std::string_view rest = s.substr(semicolon + 1);
        size_t next = rest.find(';');
        std::string_view parameter = Trim(rest.substr(0, next), IsHttpWhitespace);
        // next counts from the start of rest, so it is moved back to a position in s. In
        // "text/html;charset=utf-8;x=1" semicolon is 9 and next is 13, which gives 23, the second
        // semicolon.
        semicolon = next == std::string_view::npos ? next : semicolon + 1 + next;
        size_t eq = parameter.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string name;
        for (char c : parameter.substr(0, eq))
            name.push_back(Lower(c));
        // The first charset that is not empty wins; later ones are passed over.
        if (name != "charset" || !charset->empty())
            continue;
        std::string_view value = parameter.substr(eq + 1);
        // The length test keeps a lone quote, which is both first and last character, from
        // counting as a quoted pair.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        charset->assign(value);
    }
    return true;
}

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// The forgiving-base64 decode of the Infra Standard: white space is
// ignored and the padding may be left out; false for anything else amiss.
bool ForgivingBase64(std::string_view in, std::string* out)
{
    std::string s;
    s.reserve(in.size());
    for (char c : in)
        if (!IsAsciiWhitespace(c))
            s.push_back(c);
    // Padding is taken off only when it completes a group of four, and at most two signs of it.
    // Any "=" still left has no Base64Value and fails the decode below.
    if (s.size() % 4 == 0 && !s.empty() && s.back() == '=') {
        s.pop_back();
        if (s.back() == '=')
            s.pop_back();
    }
    // One character over a multiple of four carries 6 bits, too few for a byte.
    if (s.size() % 4 == 1)
        return false;
    out->clear();
    out->reserve(s.size() / 4 * 3 + 2);
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : s) {
        int v = Base64Value(c);
        if (v < 0)
            return false;
        buffer = (buffer << 6) | uint32_t(v);
        bits += 6;
        // At most one byte is ready after each character, since no more than 6 bits wait from
        // before. "QQ==" arrives here as "QQ": 12 bits give the byte 0x41, and the 4 bits left
        // over are dropped.
        if (bits >= 8) {
            bits -= 8;
            out->push_back(char((buffer >> bits) & 0xFF));
        }
    }
    return true;
}

void PercentDecode(std::string_view in, std::string* out)
{
    out->clear();
    out->reserve(in.size());
    for (size_t i = 0; i < in.size(); i++) {
        // A "%" without two hex digits after it is not an error but is copied as it stands:
        // "%41%4" becomes "A%4".
        if (in[i] == '%' && i + 2 < in.size() && HexDigitValue(in[i + 1]) >= 0 && HexDigitValue(in[i + 2]) >= 0) {
            out->push_back(char(HexDigitValue(in[i + 1]) * 16 + HexDigitValue(in[i + 2])));
            i += 2;
        } else {
            out->push_back(in[i]);
        }
    }
}

}   // namespace

bool DataUrl::Read(std::string_view url, DataUrlBody* out, const char** reason)
{
    static const char* ignored;
    if (reason == nullptr)
        reason = &ignored;
    if (url.size() < 5 || url.substr(0, 5) != "data:") {
        *reason = "not a data: URL";
        return false;
    }
    std::string_view rest = url.substr(5);
    size_t comma = rest.find(',');
    if (comma == std::string_view::npos) {
        *reason = "data: URL without a \",\" before its data";
        return false;
    }
    // Every percent-escape gives at least one byte for three.
    std::string_view encoded = rest.substr(comma + 1);
    if (int64_t(encoded.size()) > 3 * kMaxBytes) {
        *reason = "data: URL too large";
        return false;
    }
    std::string_view type = Trim(rest.substr(0, comma), IsAsciiWhitespace);
    std::string body;
    PercentDecode(encoded, &body);

    // ";base64", in any case, ends the type of base64 data.
    bool base64 = false;
    // The marker is 7 characters long, and cutting it off leaves the media type alone:
    // "image/png;base64" becomes "image/png".
    if (type.size() >= 7) {
        std::string tail;
        for (char c : type.substr(type.size() - 7))
            tail.push_back(Lower(c));
        if (tail == ";base64") {
            base64 = true;
            type.remove_suffix(7);
        }
    }
    // The body was percent-decoded first, so base64 characters written as escapes, such as "%3D"
    // for "=", are already plain here.
    if (base64) {
        std::string decoded;
        if (!ForgivingBase64(body, &decoded)) {
            *reason = "data: URL whose base64 cannot be decoded";
            return false;
        }
        body.swap(decoded);
    }
    // The earlier test only bounds the escaped length. Data without escapes does not shrink, so
    // the real size has to be tested again.
    if (int64_t(body.size()) > kMaxBytes) {
        *reason = "data: URL too large";
        return false;
    }
    std::string mime = std::string(type);
    // ";charset=utf-8" becomes "text/plain;charset=utf-8" and then parses like a full type.
    if (!mime.empty() && mime[0] == ';')
        mime = "text/plain" + mime;
    // An empty type has no slash, so it ends in this fallback too.
    if (!ParseMimeType(mime, &out->mimeType, &out->charset)) {
        out->mimeType = "text/plain";
        out->charset = "US-ASCII";
    }
    out->bytes.swap(body);
    return true;
}

Resource* DataUrl::MakeResource(std::string_view url, const char** reason)
{
    DataUrlBody body;
    if (!Read(url, &body, reason))
        return nullptr;
    auto io = std::make_unique<BMallocIO>();
    // Empty data is valid and skips the write; the resource then has size 0.
    if (!body.bytes.empty() && io->Write(body.bytes.data(), body.bytes.size()) != ssize_t(body.bytes.size())) {
        *reason = "not enough memory for the data: URL";
        return nullptr;
    }
    io->Seek(0, SEEK_SET);
    auto* r = new MemoryResource();
    r->SetData(io.release());
    // The cast cannot overflow: Read lets through at most kMaxBytes, which is 67108864.
    r->size = int32_t(body.bytes.size());
    r->SetMimeType(body.mimeType.c_str());
    r->SetCharset(body.charset.empty() ? nullptr : body.charset.c_str());
    return r;
}

std::string DataUrl::Abbreviated(std::string_view location)
{
    constexpr size_t kShown = 80;
    if (location.size() <= kShown)
        return std::string(location);
    return std::string(location.substr(0, kShown)) + "... (" + std::to_string(location.size()) + " characters)";
}

int dataGetter(Url* url, Resource** result)
{
    if (result == nullptr)
        return -1;
    const char* why = nullptr;
    *result = url != nullptr ? DataUrl::MakeResource(url->String(), &why) : nullptr;
    if (*result == nullptr) {
        // Read gives a reason for each of its failures, so why is still null only when there was
        // no url.
        if (why == nullptr)
            why = "no location";
        DiagErr("dataGetter: %s: %s\n", url ? DataUrl::Abbreviated(url->String()).c_str() : "(none)", why);
        SetGetterReason(why);
        return -1;
    }
    return 0;
}
