/*
 * Turns a form's entries into the bytes of a request, in one of three encodings. EncodingOf picks
 * the encoding; for multipart the caller first gets a boundary from NewBoundary and must give the
 * same one to Multipart and to ContentType. Line breaks in names and text values go through CrLf
 * before any escaping, while file names and file bytes skip that step.
 */
#include "Engine/Loading/FormBody.h"

#include "Engine/Base/Chars.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <strings.h>

namespace {

const char kHex[] = "0123456789ABCDEF";

bool UrlencodedSafe(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-'
        || c == '.' || c == '_';
}

// A name or file name inside the quotes of a Content-Disposition.
std::string Quoted(std::string_view text)
{
    // A bare quote would end the quoted value and a bare line break would end the header line.
    // Names arrive here after CrLf, so a lone LF in one comes out as %0D%0A; in a file name it
    // stays a single %0A.
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "%0A";
        else if (c == '\r')
            out += "%0D";
        else if (c == '"')
            out += "%22";
        else
            out.push_back(c);
    }
    return out;
}

bool Contains(const FormEntry& e, const std::string& s)
{
    return e.name.find(s) != std::string::npos || e.value.find(s) != std::string::npos
        || e.bytes.find(s) != std::string::npos;
}

}   // namespace

FormBody::Encoding FormBody::EncodingOf(const char* enctype)
{
    if (enctype == nullptr)
        return kUrlencoded;
    std::string_view t = enctype;
    while (!t.empty() && IsBlank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && IsBlank(t.back()))
        t.remove_suffix(1);
    // strcasecmp needs a terminated string, which a trimmed view is not.
    std::string word(t);
    if (strcasecmp(word.c_str(), "multipart/form-data") == 0)
        return kMultipart;
    if (strcasecmp(word.c_str(), "text/plain") == 0)
        return kTextPlain;
    return kUrlencoded;
}

std::string FormBody::CrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // The LF of a CR LF pair is consumed with its CR, so the pair counts as one break:
            // "a\r\n\nb" becomes "a\r\n\r\nb". Text already converted passes through unchanged.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                i++;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

void FormBody::AppendUrlencoded(std::string* out, std::string_view text)
{
    for (char ch : text) {
        // Unsigned, so that a byte from 0x80 up gives a valid index into kHex: 0xC3 is written
        // "%C3", from kHex[12] and kHex[3].
        unsigned char c = static_cast<unsigned char>(ch);
        if (UrlencodedSafe(c)) {
            out->push_back(ch);
        } else if (c == ' ') {
            out->push_back('+');
        } else {
            out->push_back('%');
            out->push_back(kHex[c >> 4]);
            out->push_back(kHex[c & 15]);
        }
    }
}

std::string FormBody::Urlencoded(const std::vector<FormEntry>& entries)
{
    std::string out;
    for (const FormEntry& e : entries) {
        // The "=" below is written even for an empty name and value, so out is empty only before
        // the first entry.
        if (!out.empty())
            out.push_back('&');
        AppendUrlencoded(&out, CrLf(e.name));
        out.push_back('=');
        AppendUrlencoded(&out, e.file ? e.value : CrLf(e.value));
    }
    return out;
}

std::string FormBody::Multipart(const std::vector<FormEntry>& entries, const std::string& boundary)
{
    std::string out;
    for (const FormEntry& e : entries) {
        out += "--" + boundary + "\r\n";
        out += "Content-Disposition: form-data; name=\"" + Quoted(CrLf(e.name)) + "\"";
        if (e.file) {
            out += "; filename=\"" + Quoted(e.value) + "\"\r\n";
            out += "Content-Type: " + (e.contentType.empty() ? std::string("application/octet-stream") : e.contentType)
                + "\r\n\r\n";
            out += e.bytes;
        } else {
            out += "\r\n\r\n";
            out += CrLf(e.value);
        }
        // This line break belongs to the delimiter that follows, not to the part, so file bytes
        // arrive without an added ending.
        out += "\r\n";
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

std::string FormBody::TextPlain(const std::vector<FormEntry>& entries)
{
    // Nothing is escaped here: an "=" inside a name or value goes out as it is.
    std::string out;
    for (const FormEntry& e : entries) {
        out += CrLf(e.name);
        out.push_back('=');
        out += e.file ? e.value : CrLf(e.value);
        out += "\r\n";
    }
    return out;
}

std::string FormBody::NewBoundary(const std::vector<FormEntry>& entries)
{
    // Not meant to be guessed, only to be absent from the parts: a counter
    // and the clock, stirred, tried until no entry holds the result.
    static std::atomic<uint64_t> counter{0};
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (;;) {
        // The counter makes calls within one clock tick, and each new try after a clash, start
        // from a different number.
        uint64_t n = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count())
            ^ (counter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ull);
        std::string boundary = "----VelnorFormBoundary";
        for (int i = 0; i < 16; i++) {
            // The number is stirred again for each character, so the 16 digits are not just one
            // value written in base 62.
            n ^= n >> 33;
            n *= 0xFF51AFD7ED558CCDull;
            n ^= n >> 29;
            boundary.push_back(kDigits[n % 62]);
        }
        bool clash = false;
        for (const FormEntry& e : entries)
            clash = clash || Contains(e, boundary);
        if (!clash)
            return boundary;
    }
}

std::string FormBody::ContentType(Encoding encoding, const std::string& boundary)
{
    switch (encoding) {
    case kMultipart: return "multipart/form-data; boundary=" + boundary;
    case kTextPlain: return "text/plain";
    default: return "application/x-www-form-urlencoded";
    }
}
