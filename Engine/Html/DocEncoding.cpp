/*
 * Settles which conversion constant a page's bytes are read with and how many leading bytes to
 * skip. Decide takes one prefix from the resource and tries its sources in falling order of
 * authority; the first that gives an answer ends the search, and the costly check of the remaining
 * bytes comes last. Labels from the HTTP header and from META both go through ForLabel and its
 * table, so an unknown name simply lets the next source try. The scanner works on raw bytes
 * between two pointers, without a terminating NUL. No state is kept between calls, but the
 * resource's read position moves on.
 */
#include "Engine/Html/DocEncoding.h"

#include "Engine/Base/ContentType.h"
#include "Engine/Base/Utf8.h"
#include "Engine/Loading/Resource.h"
#include "Platform/Core/DataIO.h"
#include "Platform/Core/TextConversion.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// One row of kLabels. Many names share a constant, so a further alias needs only another row;
// ForLabel scans the table from the top and takes the first match.
struct Label {
    const char* name;
    uint32 encoding;
};

// The labels browsers accept for the encodings the conversion knows, in
// lower case. ISO-8859-1 and ASCII are read as Windows-1252, ISO-8859-9 as
// Windows-1254 and EUC-KR as its extension, as browsers read them.
const Label kLabels[] = {
    {"utf-8", B_UTF8_CONVERSION}, {"utf8", B_UTF8_CONVERSION}, {"unicode-1-1-utf-8", B_UTF8_CONVERSION},
    {"unicode11utf8", B_UTF8_CONVERSION}, {"unicode20utf8", B_UTF8_CONVERSION},
    {"x-unicode20utf8", B_UTF8_CONVERSION},
    {"windows-1252", B_MS_WINDOWS_CONVERSION}, {"iso-8859-1", B_MS_WINDOWS_CONVERSION},
    {"iso8859-1", B_MS_WINDOWS_CONVERSION}, {"iso88591", B_MS_WINDOWS_CONVERSION},
    {"iso_8859-1", B_MS_WINDOWS_CONVERSION}, {"iso_8859-1:1987", B_MS_WINDOWS_CONVERSION},
    {"iso-ir-100", B_MS_WINDOWS_CONVERSION}, {"latin1", B_MS_WINDOWS_CONVERSION}, {"l1", B_MS_WINDOWS_CONVERSION},
    {"cp1252", B_MS_WINDOWS_CONVERSION}, {"x-cp1252", B_MS_WINDOWS_CONVERSION}, {"cp819", B_MS_WINDOWS_CONVERSION},
    {"ibm819", B_MS_WINDOWS_CONVERSION}, {"csisolatin1", B_MS_WINDOWS_CONVERSION},
    {"us-ascii", B_MS_WINDOWS_CONVERSION}, {"ascii", B_MS_WINDOWS_CONVERSION},
    {"ansi_x3.4-1968", B_MS_WINDOWS_CONVERSION}, {"x-user-defined", B_MS_WINDOWS_CONVERSION},
    {"iso-8859-2", B_ISO2_CONVERSION}, {"iso8859-2", B_ISO2_CONVERSION}, {"iso88592", B_ISO2_CONVERSION},
    {"iso_8859-2", B_ISO2_CONVERSION}, {"latin2", B_ISO2_CONVERSION}, {"l2", B_ISO2_CONVERSION},
    {"csisolatin2", B_ISO2_CONVERSION},
    {"iso-8859-3", B_ISO3_CONVERSION}, {"iso8859-3", B_ISO3_CONVERSION}, {"latin3", B_ISO3_CONVERSION},
    {"iso-8859-4", B_ISO4_CONVERSION}, {"iso8859-4", B_ISO4_CONVERSION}, {"latin4", B_ISO4_CONVERSION},
    {"iso-8859-5", B_ISO5_CONVERSION}, {"iso8859-5", B_ISO5_CONVERSION}, {"cyrillic", B_ISO5_CONVERSION},
    {"iso-8859-6", B_ISO6_CONVERSION}, {"iso8859-6", B_ISO6_CONVERSION}, {"arabic", B_ISO6_CONVERSION},
    {"iso-8859-7", B_ISO7_CONVERSION}, {"iso8859-7", B_ISO7_CONVERSION}, {"greek", B_ISO7_CONVERSION},
    {"iso-8859-8", B_ISO8_CONVERSION}, {"iso8859-8", B_ISO8_CONVERSION}, {"iso-8859-8-i", B_ISO8_CONVERSION},
    {"hebrew", B_ISO8_CONVERSION},
    {"iso-8859-9", B_MS_WINDOWS_1254_CONVERSION}, {"iso8859-9", B_MS_WINDOWS_1254_CONVERSION},
    {"latin5", B_MS_WINDOWS_1254_CONVERSION},
    {"iso-8859-10", B_ISO10_CONVERSION}, {"iso8859-10", B_ISO10_CONVERSION}, {"latin6", B_ISO10_CONVERSION},
    {"iso-8859-13", B_ISO13_CONVERSION}, {"iso8859-13", B_ISO13_CONVERSION},
    {"iso-8859-15", B_ISO15_CONVERSION}, {"iso8859-15", B_ISO15_CONVERSION}, {"latin-9", B_ISO15_CONVERSION},
    {"iso-8859-16", B_ISO16_CONVERSION},
    {"windows-874", B_MS_WINDOWS_874_CONVERSION}, {"tis-620", B_MS_WINDOWS_874_CONVERSION},
    {"iso-8859-11", B_MS_WINDOWS_874_CONVERSION}, {"dos-874", B_MS_WINDOWS_874_CONVERSION},
    {"windows-1250", B_MS_WINDOWS_1250_CONVERSION}, {"cp1250", B_MS_WINDOWS_1250_CONVERSION},
    {"x-cp1250", B_MS_WINDOWS_1250_CONVERSION},
    {"windows-1251", B_MS_WINDOWS_1251_CONVERSION}, {"cp1251", B_MS_WINDOWS_1251_CONVERSION},
    {"x-cp1251", B_MS_WINDOWS_1251_CONVERSION},
    {"windows-1253", B_MS_WINDOWS_1253_CONVERSION}, {"cp1253", B_MS_WINDOWS_1253_CONVERSION},
    {"windows-1254", B_MS_WINDOWS_1254_CONVERSION}, {"cp1254", B_MS_WINDOWS_1254_CONVERSION},
    {"windows-1255", B_MS_WINDOWS_1255_CONVERSION}, {"cp1255", B_MS_WINDOWS_1255_CONVERSION},
    {"windows-1256", B_MS_WINDOWS_1256_CONVERSION}, {"cp1256", B_MS_WINDOWS_1256_CONVERSION},
    {"windows-1257", B_MS_WINDOWS_1257_CONVERSION}, {"cp1257", B_MS_WINDOWS_1257_CONVERSION},
    {"windows-1258", B_MS_WINDOWS_1258_CONVERSION}, {"cp1258", B_MS_WINDOWS_1258_CONVERSION},
    {"koi8-r", B_KOI8R_CONVERSION}, {"koi8_r", B_KOI8R_CONVERSION}, {"koi8", B_KOI8R_CONVERSION},
    {"koi", B_KOI8R_CONVERSION}, {"cskoi8r", B_KOI8R_CONVERSION},
    {"koi8-u", B_KOI8U_CONVERSION}, {"koi8-ru", B_KOI8U_CONVERSION},
    {"ibm866", B_MS_DOS_866_CONVERSION}, {"cp866", B_MS_DOS_866_CONVERSION}, {"866", B_MS_DOS_866_CONVERSION},
    {"csibm866", B_MS_DOS_866_CONVERSION},
    {"macintosh", B_MAC_ROMAN_CONVERSION}, {"mac", B_MAC_ROMAN_CONVERSION}, {"x-mac-roman", B_MAC_ROMAN_CONVERSION},
    {"csmacintosh", B_MAC_ROMAN_CONVERSION},
    {"shift_jis", B_SJIS_CONVERSION}, {"shift-jis", B_SJIS_CONVERSION}, {"sjis", B_SJIS_CONVERSION},
    {"x-sjis", B_SJIS_CONVERSION}, {"ms932", B_SJIS_CONVERSION}, {"ms_kanji", B_SJIS_CONVERSION},
    {"windows-31j", B_SJIS_CONVERSION}, {"csshiftjis", B_SJIS_CONVERSION},
    {"euc-jp", B_EUC_CONVERSION}, {"x-euc-jp", B_EUC_CONVERSION}, {"cseucpkdfmtjapanese", B_EUC_CONVERSION},
    {"iso-2022-jp", B_JIS_CONVERSION}, {"csiso2022jp", B_JIS_CONVERSION},
    {"gb18030", B_GB18030_CONVERSION}, {"gbk", B_GB18030_CONVERSION}, {"gb2312", B_GB18030_CONVERSION},
    {"gb_2312", B_GB18030_CONVERSION}, {"gb_2312-80", B_GB18030_CONVERSION}, {"x-gbk", B_GB18030_CONVERSION},
    {"chinese", B_GB18030_CONVERSION}, {"csgb2312", B_GB18030_CONVERSION}, {"iso-ir-58", B_GB18030_CONVERSION},
    {"big5", B_BIG5_CONVERSION}, {"big5-hkscs", B_BIG5_CONVERSION}, {"cn-big5", B_BIG5_CONVERSION},
    {"csbig5", B_BIG5_CONVERSION}, {"x-x-big5", B_BIG5_CONVERSION},
    {"euc-kr", B_EUC_KR_CONVERSION}, {"windows-949", B_EUC_KR_CONVERSION}, {"ks_c_5601-1987", B_EUC_KR_CONVERSION},
    {"ks_c_5601-1989", B_EUC_KR_CONVERSION}, {"ksc5601", B_EUC_KR_CONVERSION}, {"ksc_5601", B_EUC_KR_CONVERSION},
    {"korean", B_EUC_KR_CONVERSION}, {"cseuckr", B_EUC_KR_CONVERSION}, {"iso-ir-149", B_EUC_KR_CONVERSION},
    {"utf-16le", B_UTF16LE_CONVERSION}, {"utf-16", B_UTF16LE_CONVERSION}, {"ucs-2", B_UTF16LE_CONVERSION},
    {"unicode", B_UTF16LE_CONVERSION}, {"unicodefeff", B_UTF16LE_CONVERSION}, {"csunicode", B_UTF16LE_CONVERSION},
    {"iso-10646-ucs-2", B_UTF16LE_CONVERSION},
    {"utf-16be", B_UTF16BE_CONVERSION}, {"unicodefffe", B_UTF16BE_CONVERSION},
};

// The blanks that separate attributes and surround labels. Unlike isspace, it does not depend on
// the locale and does not count the vertical tab.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The length is compared first, so a word cut off by end does not match and nothing beyond end is
// read. Needs p <= end, as the difference is turned into an unsigned size.
bool StartsWithNoCase(const char* p, const char* end, const char* word)
{
    size_t n = std::strlen(word);
    return size_t(end - p) >= n && strncasecmp(p, word, n) == 0;
}

// One attribute of a tag at *p: name in lower case and value; false at the
// ">" or the end of the data. *p moves past it.
bool NextAttribute(const char** p, const char* end, std::string* name, std::string* value)
{
    const char* q = *p;
    // A slash between attributes counts as a blank, so "<meta/charset=x>" and the end of "<br />"
    // need no case of their own.
    while (q < end && (IsSpace(*q) || *q == '/'))
        q++;
    // *p is left on the ">" itself, not after it; FromMeta's main loop then steps over it like any
    // other character. name and value still hold the previous attribute here.
    if (q >= end || *q == '>') {
        *p = q;
        return false;
    }
    name->clear();
    value->clear();
    // Only the name is lowered, which lets FromMeta compare it with ==. The value keeps its case,
    // so its readers must compare without regard to case.
    while (q < end && *q != '=' && *q != '>' && *q != '/' && !IsSpace(*q))
        *name += char(std::tolower(static_cast<unsigned char>(*q++)));
    while (q < end && IsSpace(*q))
        q++;
    // An attribute without "=" is still reported, with an empty value. For a stray "=" the name is
    // empty, but the "=" is consumed, so each call that returns true has moved forward.
    if (q < end && *q == '=') {
        q++;
        while (q < end && IsSpace(*q))
            q++;
        if (q < end && (*q == '"' || *q == '\'')) {
            char quote = *q++;
            while (q < end && *q != quote)
                *value += *q++;
            if (q < end)
                q++;
        } else {
            // A slash does not end an unquoted value: content=text/html gives "text/html" whole.
            while (q < end && !IsSpace(*q) && *q != '>')
                *value += *q++;
        }
    }
    *p = q;
    return true;
}

// Reads up to n bytes of r into out, however the resource cuts its reads.
size_t ReadSome(Resource* r, char* out, size_t n)
{
    // One ReadChar may return fewer bytes than asked for, so reading goes on until n bytes are
    // there. End of data and a failed read both stop it, and the caller sees only a count below n.
    size_t got = 0;
    while (got < n) {
        int k = r->ReadChar(out + got, n - got);
        if (k <= 0)
            break;
        got += size_t(k);
    }
    return got;
}

// Whether the rest of r, after the prefix already read, is valid UTF-8
// together with it.
bool RestIsUtf8(Resource* r, const char* prefix, size_t n)
{
    // Bytes in memory are checked where they lie.
    if (auto* memory = dynamic_cast<BMallocIO*>(r->Data())) {
        // The whole buffer is checked from its first byte, so neither the prefix nor the current
        // read position matters here. An empty resource without a buffer counts as valid.
        auto* bytes = static_cast<const unsigned char*>(memory->Buffer());
        size_t length = memory->BufferLength();
        return bytes == nullptr || Utf8ValidPrefix(bytes, length) == length;
    }
    // The buffer must be larger than the prefix plus a cut sequence: the copy below does not check
    // n, and a read into no room would return 0 and be taken for the end of the data.
    std::vector<char> buffer(64 * 1024);
    size_t carried = n;
    std::memcpy(buffer.data(), prefix, n);
    for (;;) {
        size_t got = ReadSome(r, buffer.data() + carried, buffer.size() - carried);
        size_t filled = carried + got;
        auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
        size_t valid = Utf8ValidPrefix(bytes, filled);
        // Bytes left after the valid part are either malformed, which settles the answer, or the
        // start of a sequence whose remainder is still to be read.
        if (valid < filled && Utf8SequenceAt(bytes + valid, filled - valid) == 0)
            return false;
        carried = filled - valid;   // a sequence cut by the end of the buffer
        // At the end of the data nothing can complete a carried sequence any more, so a text that
        // stops in the middle of a character is not valid UTF-8.
        if (got == 0)
            return carried == 0;
        // The cut bytes move to the front and the next read lands right behind them. If 65536
        // bytes end in E2 82, valid is 65534, carried is 2, and the third byte of the character
        // arrives at offset 2. The ranges may overlap, hence memmove.
        std::memmove(buffer.data(), buffer.data() + valid, carried);
    }
}

}   // namespace

bool DocEncoding::ForLabel(const std::string& label, uint32* encoding)
{
    // Trims by moving the bounds b and e instead of copying: " UTF-8 " gives b = 1 and e = 6, five
    // characters to compare.
    size_t b = 0, e = label.size();
    while (b < e && IsSpace(label[b]))
        b++;
    while (e > b && IsSpace(label[e - 1]))
        e--;
    if (e == b)
        return false;
    for (const Label& l : kLabels) {
        // The lengths must be equal because strncasecmp looks at only e - b characters; without
        // that test "iso-8859-1" would also match the row of a longer name such as "iso-8859-10".
        // *encoding is written only on a match.
        if (std::strlen(l.name) == e - b && strncasecmp(l.name, label.data() + b, e - b) == 0) {
            *encoding = l.encoding;
            return true;
        }
    }
    return false;
}

// Each test looks at n before the bytes, so data may be shorter than a mark, or empty. The outputs
// are left untouched when there is no mark.
bool DocEncoding::FromByteOrderMark(const char* data, size_t n, uint32* encoding, size_t* length)
{
    auto* s = reinterpret_cast<const unsigned char*>(data);
    if (n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) {
        *encoding = B_UTF8_CONVERSION;
        *length = 3;
        return true;
    }
    if (n >= 2 && s[0] == 0xFE && s[1] == 0xFF) {
        *encoding = B_UTF16BE_CONVERSION;
        *length = 2;
        return true;
    }
    if (n >= 2 && s[0] == 0xFF && s[1] == 0xFE) {
        *encoding = B_UTF16LE_CONVERSION;
        *length = 2;
        return true;
    }
    return false;
}

// A small scan of the markup rather than a search for "charset", so declarations inside comments
// or inside other tags' attribute values do not count. Returns the label as written; whether it is
// known is for ForLabel to say.
std::string DocEncoding::FromMeta(const char* data, size_t n)
{
    const char* p = data;
    const char* end = data + n;
    std::string name, value;
    while (p < end) {
        if (*p != '<') {
            p++;
            continue;
        }
        if (StartsWithNoCase(p, end, "<!--")) {
            const char* close = p + 4;
            while (close < end && !StartsWithNoCase(close, end, "-->"))
                close++;
            // A comment still open at the end of the data hides everything after it, so the search
            // ends without a label.
            if (close >= end)
                break;
            p = close + 3;
            continue;
        }
        // The character after the name must be a blank or a slash, otherwise "<metadata" would be
        // taken for a META.
        if (StartsWithNoCase(p, end, "<meta") && p + 5 < end && (IsSpace(p[5]) || p[5] == '/')) {
            p += 5;
            bool pragma = false;
            // Set while the label comes from a content attribute, which counts only beside
            // http-equiv="content-type". The two may come in either order, so the decision waits
            // until all attributes are read.
            bool needsPragma = false;
            std::string charset;
            while (NextAttribute(&p, end, &name, &value)) {
                if (name == "http-equiv" && strcasecmp(value.c_str(), "content-type") == 0) {
                    pragma = true;
                } else if (name == "content" && charset.empty()) {
                    charset = CharsetParameter(value.data(), value.size());
                    needsPragma = !charset.empty();
                } else if (name == "charset") {
                    // A charset attribute replaces a label found in content and needs no
                    // http-equiv. A content attribute after it is ignored, since charset is then
                    // no longer empty.
                    charset = value;
                    needsPragma = false;
                }
            }
            if (!charset.empty() && (pragma || !needsPragma))
                return charset;
            // A META without a usable label, such as a description or a viewport, does not end the
            // search; a later one may still declare the charset.
            continue;
        }
        bool letter = p + 1 < end && std::isalpha(static_cast<unsigned char>(p[1]));
        bool closing = p + 2 < end && p[1] == '/' && std::isalpha(static_cast<unsigned char>(p[2]));
        if (letter || closing) {
            // Another tag: its attributes are skipped whole, so a ">" in a
            // quoted value does not end it.
            p++;
            while (p < end && !IsSpace(*p) && *p != '>')
                p++;
            while (NextAttribute(&p, end, &name, &value)) {
            }
            continue;
        }
        // Declarations and the like, such as "<!DOCTYPE html>" or "<?xml ... ?>", end at the first
        // ">", quoted or not.
        if (p + 1 < end && (p[1] == '!' || p[1] == '/' || p[1] == '?')) {
            const char* close = static_cast<const char*>(std::memchr(p, '>', size_t(end - p)));
            if (!close)
                break;
            p = close + 1;
            continue;
        }
        // A "<" that opens no markup, as in "a < b", is plain text.
        p++;
    }
    return std::string();
}

uint32 DocEncoding::ReadAs(uint32 encoding)
{
    if (encoding == B_ISO1_CONVERSION)
        return B_MS_WINDOWS_CONVERSION;
    if (encoding == B_UNICODE_CONVERSION)
        return B_UTF16BE_CONVERSION;
    return encoding;
}

DocEncoding::Decision DocEncoding::Decide(Resource* r, int32 chosen, uint32 preference)
{
    Decision d;
    char prefix[kPrescanBytes];
    // Without a resource n is 0, and the steps below then read nothing from the uninitialized
    // prefix and fall through to the preference, unless the user chose an encoding.
    size_t n = r ? ReadSome(r, prefix, sizeof prefix) : 0;
    uint32 bom = 0;
    size_t bomLength = 0;
    bool hasBom = FromByteOrderMark(prefix, n, &bom, &bomLength);
    uint32 found;
    if (chosen >= 0) {
        d.source = kChosen;
        // The choice is kept as the menu's own constant; ReadAs is applied only for the comparison
        // with the mark. With UTF-8 chosen, a leading EF BB BF sets bomLength to 3; with Shift_JIS
        // chosen it stays 0 and those bytes are read as text.
        d.encoding = uint32(chosen);
        // A mark of the chosen encoding itself is no text.
        if (hasBom && ReadAs(d.encoding) == bom)
            d.bomLength = bomLength;
    } else if (hasBom) {
        d.source = kByteOrderMark;
        d.encoding = bom;
        d.bomLength = bomLength;
    } else if (r && r->charset && ForLabel(r->charset, &found)) {
        d.source = kHttpHeader;
        d.encoding = found;
    } else if (std::string label = FromMeta(prefix, n); !label.empty() && ForLabel(label, &found)) {
        d.source = kMeta;
        // A page whose META can be read as ASCII is not in UTF-16.
        if (found == B_UTF16LE_CONVERSION || found == B_UTF16BE_CONVERSION)
            found = B_UTF8_CONVERSION;
        // validUtf8 stays false here, even for UTF-8: the page only claims its encoding, and its
        // bytes beyond the prefix have not been looked at.
        d.encoding = found;
    } else if (r && RestIsUtf8(r, prefix, n)) {
        // Reached only when nothing was declared or no label was known. Pure ASCII and empty
        // resources end here too, as both are valid UTF-8, so the preference applies only to pages
        // with bytes that are not.
        d.source = kUtf8Text;
        d.encoding = B_UTF8_CONVERSION;
        d.validUtf8 = true;
    } else {
        d.source = kPreference;
        d.encoding = preference;
    }
    return d;
}
