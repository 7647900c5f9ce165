// The URL Standard's host parser: IPv6 and IPv4 addresses, opaque hosts of
// non-special schemes, and domains brought to ASCII through IDNA (UTS #46
// by libidn2).
#include "Engine/Loading/UrlRecord.h"

#include "Engine/Base/Hex.h"

#include <QChar>
#include <idn2.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool IsForbiddenHostByte(unsigned char c)
{
    // "%" is absent because opaque hosts may carry escapes, which ParseUrlHost leaves as they are.
    return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == '/' || c == ':'
        || c == '<' || c == '>' || c == '?' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '^'
        || c == '|';
}

// Applied to domains after percent-decoding, where a remaining "%" is no longer an escape but a
// character of the name.
bool IsForbiddenDomainByte(unsigned char c) { return IsForbiddenHostByte(c) || c < 0x20 || c == '%' || c == 0x7F; }

// An IPv4 part: decimal, octal after "0", hexadecimal after "0x". Values
// past 2^32 are held at 2^40 (every such value is out of range anyway).
bool ParseIpv4Number(std::string_view s, uint64_t* out)
{
    // An empty part is no number, which is what refuses "1..2".
    if (s.empty())
        return false;
    int radix = 10;
    // The length tests keep a lone "0" decimal. "0x" with nothing behind it loses its prefix,
    // skips the loop and counts as 0.
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        radix = 16;
    } else if (s.size() >= 2 && s[0] == '0') {
        s.remove_prefix(1);
        radix = 8;
    }
    uint64_t v = 0;
    for (char c : s) {
        int d = radix == 16 ? HexDigitValue(c) : IsAsciiDigit(c) ? c - '0' : -1;
        // The radix test also catches decimal digits that are no octal ones, so "08" fails.
        if (d < 0 || d >= radix)
            return false;
        v = v * uint64_t(radix) + uint64_t(d);
        // Holding the value here keeps the next step, at most 2^40 times 16, far from overflowing
        // 64 bits however long the part is.
        if (v > (uint64_t(1) << 40))
            v = uint64_t(1) << 40;
    }
    *out = v;
    return true;
}

std::vector<std::string_view> SplitDots(std::string_view s)
{
    // There is always at least one part, so callers may use back() unchecked; "a." gives "a" and
    // an empty one. The parts are views into s and must not outlive it.
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t dot = s.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, dot - start));
        start = dot + 1;
    }
}

// Whether the last label is a number, so that the host is read as IPv4.
bool EndsInANumber(std::string_view s)
{
    std::vector<std::string_view> parts = SplitDots(s);
    if (parts.back().empty()) {
        // One trailing dot is allowed and dropped, so "1.2.3.4." still reads as an address. A host
        // that is empty altogether is no number.
        if (parts.size() == 1)
            return false;
        parts.pop_back();
    }
    std::string_view last = parts.back();
    if (!last.empty()) {
        // Digits alone are enough, even if they form no valid number. "a.09" is thus sent to
        // ParseIpv4 and refused there, not accepted as a domain.
        bool digits = true;
        for (char c : last)
            digits = digits && IsAsciiDigit(c);
        if (digits)
            return true;
    }
    uint64_t ignored;
    // What is left to recognise is the hexadecimal form, such as "0x1f".
    return ParseIpv4Number(last, &ignored);
}

bool ParseIpv4(std::string_view s, std::string* out, const char** reason)
{
    std::vector<std::string_view> parts = SplitDots(s);
    if (parts.back().empty() && parts.size() > 1)
        parts.pop_back();
    *reason = "invalid IPv4 address";
    // This comes before the numbers are stored, because the array has room for four.
    if (parts.size() > 4)
        return false;
    uint64_t numbers[4];
    for (size_t i = 0; i < parts.size(); i++)
        if (!ParseIpv4Number(parts[i], &numbers[i]))
            return false;
    // Each part but the last stands for a single byte.
    for (size_t i = 0; i + 1 < parts.size(); i++)
        if (numbers[i] > 255)
            return false;
    size_t n = parts.size();
    // The last part fills all bytes the others leave, so its limit depends on their number: 2^32
    // for one part, 2^24 for two, 256 for four.
    if (numbers[n - 1] >= (uint64_t(1) << (8 * (5 - n))))
        return false;
    uint64_t address = numbers[n - 1];
    // For "127.1" the address starts as 1 and gains 127 << 24, which is 127.0.0.1. For "1.2.3" it
    // comes to 1.2.0.3.
    for (size_t i = 0; i + 1 < n; i++)
        address += numbers[i] << (8 * (3 - i));
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned(address >> 24), unsigned((address >> 16) & 255),
        unsigned((address >> 8) & 255), unsigned(address & 255));
    *out = text;
    return true;
}

bool ParseIpv6(std::string_view s, std::string* out, const char** reason)
{
    *reason = "invalid IPv6 address";
    uint16_t pieces[8] = {};
    int index = 0;
    // The piece index at which "::" stood, or -1 while none was seen. Pieces read after it are
    // stored right behind it and moved to the end later.
    int compress = -1;
    size_t p = 0;
    const size_t n = s.size();
    // Reads past the end as NUL, so the tests for the next character need no bounds check of their
    // own.
    auto at = [&](size_t i) { return i < n ? s[i] : '\0'; };
    // A leading colon is valid only as part of "::".
    if (at(p) == ':') {
        if (at(p + 1) != ':')
            return false;
        p += 2;
        // "::" takes up one piece of its own, which stays zero.
        compress = ++index;
    }
    while (p < n) {
        if (index == 8)
            return false;
        if (s[p] == ':') {
            // With a second "::" the number of zeros for each would be ambiguous.
            if (compress >= 0)
                return false;
            p++;
            compress = ++index;
            continue;
        }
        unsigned value = 0;
        int length = 0;
        // Stops after four digits. A fifth is then neither a colon nor the end, and the address is
        // refused below.
        while (length < 4 && p < n && HexDigitValue(s[p]) >= 0) {
            value = value * 16 + unsigned(HexDigitValue(s[p]));
            p++;
            length++;
        }
        if (at(p) == '.') {
            // An IPv4 address in the last two pieces.
            if (length == 0)
                return false;
            // The digits just read as hexadecimal belong to a decimal number, so they are given
            // back and read again.
            p -= size_t(length);
            // The IPv4 part takes two pieces, so at most six may stand before it.
            if (index > 6)
                return false;
            int seen = 0;
            while (p < n) {
                int ipv4Piece = -1;
                if (seen > 0) {
                    if (s[p] == '.' && seen < 4)
                        p++;
                    else
                        return false;
                }
                if (!IsAsciiDigit(at(p)))
                    return false;
                while (IsAsciiDigit(at(p))) {
                    int number = s[p] - '0';
                    // -1 means no digit yet. A value of 0 followed by another digit is a leading
                    // zero, which is refused: "01" fails while "0" passes.
                    if (ipv4Piece == -1)
                        ipv4Piece = number;
                    else if (ipv4Piece == 0)
                        return false;
                    else
                        ipv4Piece = ipv4Piece * 10 + number;
                    if (ipv4Piece > 255)
                        return false;
                    p++;
                }
                pieces[index] = uint16_t(pieces[index] * 0x100 + ipv4Piece);
                seen++;
                if (seen == 2 || seen == 4)
                    index++;
            }
            if (seen != 4)
                return false;
            // The inner loop ran until the text was used up, so nothing can follow the IPv4 part.
            break;
        }
        if (at(p) == ':') {
            p++;
            // A single colon at the very end announces a piece that never comes.
            if (p >= n)
                return false;
        } else if (p < n) {
            return false;
        }
        pieces[index++] = uint16_t(value);
    }
    if (compress >= 0) {
        // The pieces behind "::" are swapped to the end, last one first. For "::1", compress is 1
        // and index 2, so one swap moves the 1 from piece 1 to piece 7 and leaves zeros before it.
        int swaps = index - compress;
        index = 7;
        while (index != 0 && swaps > 0) {
            uint16_t t = pieces[index];
            pieces[index] = pieces[compress + swaps - 1];
            pieces[compress + swaps - 1] = t;
            index--;
            swaps--;
        }
    } else if (index != 8) {
        return false;
    }
    // Serialised with the longest run of two or more zero pieces as "::".
    int runStart = -1;
    // Starting at 1 keeps a single zero piece from being shortened, and the strict comparison
    // below lets the first of two equally long runs win.
    int runLength = 1;
    for (int i = 0; i < 8;) {
        if (pieces[i] != 0) {
            i++;
            continue;
        }
        int j = i;
        while (j < 8 && pieces[j] == 0)
            j++;
        if (j - i > runLength) {
            runStart = i;
            runLength = j - i;
        }
        i = j;
    }
    std::string text = "[";
    bool ignoring = false;
    for (int i = 0; i < 8; i++) {
        // Skips the rest of the shortened run. The first piece that is not zero ends it.
        if (ignoring && pieces[i] == 0)
            continue;
        ignoring = false;
        if (i == runStart) {
            // Behind another piece one colon is already written, so a second completes the "::".
            // Only at the start are both needed: pieces 1, 0, 0, 0, 0, 0, 0, 2 give "[1::2]".
            text += i == 0 ? "::" : ":";
            ignoring = true;
            continue;
        }
        char piece[8];
        std::snprintf(piece, sizeof piece, "%x", unsigned(pieces[i]));
        text += piece;
        if (i != 7)
            text += ':';
    }
    text += ']';
    *out = text;
    return true;
}

bool IsValidUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        unsigned char c = (unsigned char)s[i];
        // The lead byte gives the length; 0 marks a stray continuation byte or a lead byte that
        // does not exist in UTF-8.
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > s.size())
            return false;
        uint32_t cp = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; k < length; k++) {
            unsigned char d = (unsigned char)s[i + k];
            if ((d >> 6) != 2)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Refuses code points written longer than needed (C0 80 decodes to 0, which belongs in one
        // byte), values past the Unicode range, and surrogates.
        if ((length == 2 && cp < 0x80) || (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000)
            || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

bool HasAsciiPrefixIgnoringCase(std::string_view s, const char* prefix)
{
    // The prefix itself must be given in lower case, since only s is folded.
    size_t n = std::strlen(prefix);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; i++) {
        char c = s[i] >= 'A' && s[i] <= 'Z' ? char(s[i] - 'A' + 'a') : s[i];
        if (c != prefix[i])
            return false;
    }
    return true;
}

bool IsAsciiLabel(std::string_view label)
{
    // An "xn--" label is ASCII in form but holds encoded text that has to be checked, so it may
    // not take the short way of mere lower-casing.
    if (HasAsciiPrefixIgnoringCase(label, "xn--"))
        return false;
    for (char c : label)
        if ((unsigned char)c >= 0x80)
            return false;
    return true;
}

void AppendLower(std::string_view s, std::string* out)
{
    for (char c : s)
        out->push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
}

// libidn2's conversion of text (a label or a whole domain); IDN2_OK or
// its error.
int Idn2ToAscii(const std::string& text, std::string* out)
{
    char* converted = nullptr;
    int rc = idn2_to_ascii_8z(text.c_str(), &converted, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
    if (rc == IDN2_OK && converted)
        *out = converted;
    // The string is allocated by libidn2 and must go back through idn2_free.
    if (converted)
        idn2_free(converted);
    return rc;
}

// The code points of UTF-8 text (valid: it came from libidn2).
std::vector<char32_t> CodePoints(const std::string& s)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = (unsigned char)s[i];
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        char32_t cp = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; k < length && i + k < s.size(); k++)
            cp = (cp << 6) | ((unsigned char)s[i + k] & 0x3F);
        out.push_back(cp);
        i += length;
    }
    return out;
}

// The bidi rule of RFC 5893 section 2 for one label of a domain that holds
// right-to-left text. libidn2 checks it only within labels that hold such
// text themselves; the rule covers every label of the domain.
bool SatisfiesBidiRule(const std::vector<char32_t>& label)
{
    if (label.empty())
        return true;
    auto dir = [](char32_t c) { return QChar::direction(c); };
    // The first character fixes the direction of the label and must be a letter with a strong one.
    // "1a" fails for its digit, but only in a domain that holds right-to-left text.
    QChar::Direction first = dir(label[0]);
    bool rtl = first == QChar::DirR || first == QChar::DirAL;
    if (!rtl && first != QChar::DirL)
        return false;
    size_t end = label.size();
    // Nonspacing marks at the end are passed over, so the character they sit on is judged as the
    // last.
    while (end > 0 && dir(label[end - 1]) == QChar::DirNSM)
        end--;
    if (end == 0)
        return false;
    QChar::Direction last = dir(label[end - 1]);
    bool en = false;
    bool an = false;
    for (char32_t c : label) {
        QChar::Direction d = dir(c);
        // Both kinds of digits are noted because a right-to-left label may hold European or Arabic
        // ones, but not the two together.
        en = en || d == QChar::DirEN;
        an = an || d == QChar::DirAN;
        bool common = d == QChar::DirEN || d == QChar::DirES || d == QChar::DirCS || d == QChar::DirET
            || d == QChar::DirON || d == QChar::DirBN || d == QChar::DirNSM;
        // Neutral and European number characters may stand in either kind of label; letters must
        // go with its direction, and Arabic digits are allowed only in a right-to-left one.
        if (rtl ? !(common || d == QChar::DirR || d == QChar::DirAL || d == QChar::DirAN) : !(common || d == QChar::DirL))
            return false;
    }
    if (rtl)
        return (last == QChar::DirR || last == QChar::DirAL || last == QChar::DirEN || last == QChar::DirAN) && !(en && an);
    return last == QChar::DirL || last == QChar::DirEN;
}

// Whether ascii, a converted domain, keeps the bidi rule across its labels.
bool BidiDomainValid(const std::string& ascii)
{
    std::vector<std::vector<char32_t>> labels;
    bool bidiDomain = false;
    for (std::string_view label : SplitDots(ascii)) {
        std::string text(label);
        // Encoded labels are turned back into Unicode, because their ASCII form would show no
        // right-to-left characters. If that fails, the ASCII text is judged.
        if (HasAsciiPrefixIgnoringCase(label, "xn--")) {
            char* decoded = nullptr;
            if (idn2_to_unicode_8z8z(text.c_str(), &decoded, 0) == IDN2_OK && decoded)
                text = decoded;
            if (decoded)
                idn2_free(decoded);
        }
        labels.push_back(CodePoints(text));
        for (char32_t c : labels.back()) {
            QChar::Direction d = QChar::direction(c);
            bidiDomain = bidiDomain || d == QChar::DirR || d == QChar::DirAL || d == QChar::DirAN;
        }
    }
    if (!bidiDomain)
        return true;
    // A second pass is needed: right-to-left text in the last label also binds the first one,
    // which was read before it was known.
    for (const std::vector<char32_t>& label : labels)
        if (!SatisfiesBidiRule(label))
            return false;
    return true;
}

// UTS #46 ToASCII with the URL Standard's flags: no hyphen checks, bidi
// and joiner checks, no STD3 rules, non-transitional, no DNS length check.
bool DomainToAscii(const std::string& given, std::string* out, const char** reason)
{
    *reason = "invalid international host name";
    // UTS #46 maps the ideographic and full-width full stops to '.'.
    std::string dotted;
    for (size_t i = 0; i < given.size(); i++) {
        std::string_view rest = std::string_view(given).substr(i);
        // Each of the three stops is three bytes long, so two are skipped here and the loop skips
        // the third. It has to happen before the split, or labels joined by such a stop would
        // count as one.
        if (rest.rfind("\xE3\x80\x82", 0) == 0 || rest.rfind("\xEF\xBC\x8E", 0) == 0 || rest.rfind("\xEF\xBD\xA1", 0) == 0) {
            dotted.push_back('.');
            i += 2;
        } else {
            dotted.push_back(given[i]);
        }
    }
    const std::string& domain = dotted;
    // The labels are views into dotted, which must stay unchanged from here on.
    std::vector<std::string_view> labels = SplitDots(domain);
    bool ascii = true;
    bool emptyLabel = false;
    for (std::string_view label : labels) {
        ascii = ascii && IsAsciiLabel(label);
        // A trailing dot also makes an empty label, so "bücher.de." skips the whole-name call and
        // is converted label by label.
        emptyLabel = emptyLabel || label.empty();
    }
    out->clear();
    if (ascii) {
        // For ASCII without A-labels the mapping is lower-casing alone.
        AppendLower(domain, out);
        return true;
    }
    // The whole name at once, so that the bidi rule sees every label.
    if (!emptyLabel) {
        int rc = Idn2ToAscii(domain, out);
        // Success still needs the bidi check over all labels, as libidn2 looks only into those
        // that hold right-to-left text.
        if (rc == IDN2_OK)
            return !out->empty() && BidiDomainValid(*out);
        // libidn2 keeps the DNS limits on lengths and hyphens, which the URL
        // Standard turns off: such names go label by label, the ASCII ones
        // as they are.
        if (rc != IDN2_TOO_BIG_DOMAIN && rc != IDN2_TOO_BIG_LABEL && rc != IDN2_2HYPHEN
            && rc != IDN2_HYPHEN_STARTEND)
            return false;
    }
    // libidn2 also refuses empty labels, which the URL Standard keeps.
    out->clear();
    for (size_t i = 0; i < labels.size(); i++) {
        if (i > 0)
            out->push_back('.');
        // An empty label counts as ASCII and adds nothing, so the dots around it are kept.
        if (IsAsciiLabel(labels[i])) {
            AppendLower(labels[i], out);
            continue;
        }
        std::string converted;
        if (Idn2ToAscii(std::string(labels[i]), &converted) != IDN2_OK)
            return false;
        *out += converted;
    }
    return !out->empty() && BidiDomainValid(*out);
}

}   // namespace

// Appends to out without clearing it. A "%" without two hexadecimal digits behind it stays as it
// is, and the result is not decoded again: "%2541" gives "%41".
void UrlPercentDecode(std::string_view in, std::string* out)
{
    for (size_t i = 0; i < in.size(); i++) {
        if (in[i] == '%' && i + 2 < in.size() && HexDigitValue(in[i + 1]) >= 0 && HexDigitValue(in[i + 2]) >= 0) {
            out->push_back(char(HexDigitValue(in[i + 1]) * 16 + HexDigitValue(in[i + 2])));
            i += 2;
        } else {
            out->push_back(in[i]);
        }
    }
}

bool ParseUrlHost(std::string_view input, bool notSpecial, std::string* out, const char** reason)
{
    // Brackets are tested first because they mean IPv6 for every scheme; without them, "[" is a
    // forbidden character.
    if (!input.empty() && input[0] == '[') {
        if (input.size() < 2 || input.back() != ']') {
            *reason = "invalid IPv6 address";
            return false;
        }
        return ParseIpv6(input.substr(1, input.size() - 2), out, reason);
    }
    if (notSpecial) {
        // An opaque host: kept as written, C0 controls and non-ASCII encoded.
        out->clear();
        static const char kHex[] = "0123456789ABCDEF";
        for (char ch : input) {
            unsigned char c = (unsigned char)ch;
            if (IsForbiddenHostByte(c)) {
                *reason = "forbidden character in host name";
                return false;
            }
            // Works byte by byte, so "é" (C3 A9) becomes "%C3%A9". A "%" passes unchanged, which
            // keeps existing escapes from being encoded twice.
            if (c < 0x20 || c > 0x7E) {
                out->push_back('%');
                out->push_back(kHex[c >> 4]);
                out->push_back(kHex[c & 15]);
            } else {
                out->push_back(char(c));
            }
        }
        return true;
    }
    std::string domain;
    // Decoding comes before all other checks, so "ex%61mple.com" and "example.com" end up as the
    // same host.
    UrlPercentDecode(input, &domain);
    // The escapes can produce any byte, while the IDNA steps rely on well-formed UTF-8.
    if (!IsValidUtf8(domain)) {
        *reason = "invalid international host name";
        return false;
    }
    std::string ascii;
    if (!DomainToAscii(domain, &ascii, reason))
        return false;
    // Checked on the converted name, since decoding and mapping can both bring forth characters
    // the input did not show, such as "/" from "%2F".
    for (char c : ascii) {
        if (IsForbiddenDomainByte((unsigned char)c)) {
            *reason = "forbidden character in host name";
            return false;
        }
    }
    // Once the last label is a number there is no way back to a domain: "a.1" is refused as an
    // IPv4 address.
    if (EndsInANumber(ascii))
        return ParseIpv4(ascii, out, reason);
    *out = ascii;
    return true;
}
