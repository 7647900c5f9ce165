/*
 * Rebuilds an svg element found in a page as a document of its own that an XML reader can take.
 * OpeningTag writes the start tag from the parsed attributes, Content::Take gathers the bytes
 * after it until the matching closing tag, and Document joins the two and adds the end tag that
 * Take cut off. Content keeps its scanning state between calls, one object for one element; the
 * other two functions keep none.
 */
#include "Engine/Reader/SvgMarkup.h"

#include "Engine/Html/CharRefs.h"
#include "Engine/Html/TagAttr.h"

#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// These four tests know ASCII only and do not depend on the locale; bytes of UTF-8 sequences fail
// them.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsAlphanumeric(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Serves both attribute values and text; the quote has to be escaped only in the former, but the
// reference reads the same in text.
void AppendEscaped(std::string* out, const char* s, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        switch (s[i]) {
        case '&': *out += "&amp;"; break;
        case '<': *out += "&lt;"; break;
        case '>': *out += "&gt;"; break;
        case '"': *out += "&quot;"; break;
        default: *out += s[i]; break;
        }
    }
}

// Whether the tag text t (from its "<" to its ">") opens or closes an svg
// element: "<svg", "</svg" followed by a blank, "/" or ">".
bool IsSvgTag(const std::string& t, size_t from, bool closing)
{
    const char* want = closing ? "</svg" : "<svg";
    size_t n = std::strlen(want);
    // Asks for one byte more than the name, so that t[from + n] exists. That byte tells "<svg>"
    // from a longer name such as "<svgfoo>". from must not exceed the size, as the subtraction is
    // unsigned.
    if (t.size() - from <= n || strncasecmp(t.data() + from, want, n) != 0)
        return false;
    char after = t[from + n];
    return IsBlank(after) || after == '>' || after == '/';
}

// How long the reference at s[0] == '&' is, as CharRefs reads one: "#",
// an optional "x" and digits, or letters and digits; then an optional ";".
size_t ReferenceLength(const char* s, size_t n)
{
    // Starts past the "&", so the result is at least 1. "&copy;" and "&#x41;" both give 6, and "&"
    // before a blank gives 1.
    size_t i = 1;
    if (i < n && s[i] == '#') {
        i++;
        bool hex = i < n && (s[i] == 'x' || s[i] == 'X');
        if (hex)
            i++;
        while (i < n && (hex ? IsHexDigit(s[i]) : IsDigit(s[i])))
            i++;
    } else {
        while (i < n && IsAlphanumeric(s[i]))
            i++;
    }
    if (i < n && s[i] == ';')
        i++;
    return i;
}

// Whether the n bytes at s are one of the references XML names. (Numeric
// ones are replaced all the same: some name no character XML allows.)
bool IsXmlReference(const char* s, size_t n)
{
    // The match is exact in case and includes the semicolon: "&AMP;" and "&amp" are not among them
    // and go through the decoder in Document.
    static const char* const kNames[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
    for (const char* name : kNames)
        if (std::strlen(name) == n && std::memcmp(name, s, n) == 0)
            return true;
    return false;
}

}   // namespace

std::string SvgMarkup::OpeningTag(const TagAttr* attrs)
{
    std::vector<const TagAttr*> written;
    // Inserting at the front turns the list, which starts with the last attribute, back into the
    // order of the page.
    for (const TagAttr* a = attrs; a != nullptr; a = a->next)
        written.insert(written.begin(), a);
    std::string out = "<svg";
    bool hasSvgNamespace = false;
    bool hasXlinkNamespace = false;
    for (const TagAttr* a : written) {
        // A name alone (no "=") has no value XML could read.
        if (a->name == nullptr || a->name[0] == '\0')
            continue;
        std::string name = a->name;
        bool tableName = false;
        // Compares pointers, not letters: only a name that is the table's own string is put in
        // lower case, others keep their case.
        for (int i = 0; i < TagAttr::kNameCount && !tableName; i++)
            tableName = a->name == TagAttr::attrNames[i];
        if (tableName) {
            for (char& c : name)
                c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        } else if (strcasecmp(name.c_str(), "viewbox") == 0) {
            // HTML reads names in any case; SVG's are mixed-case.
            name = "viewBox";
        } else if (strcasecmp(name.c_str(), "preserveaspectratio") == 0) {
            name = "preserveAspectRatio";
        }
        bool valid = !name.empty();
        for (char c : name)
            valid = valid && (IsAlphanumeric(c) || c == '-' || c == '_' || c == ':' || c == '.');
        // One name that XML cannot read would make the whole document unreadable, so the attribute
        // is dropped instead, for example "@click" or "2x".
        if (!valid || IsDigit(name[0]) || name[0] == '-' || name[0] == '.')
            continue;
        hasSvgNamespace = hasSvgNamespace || name == "xmlns";
        hasXlinkNamespace = hasXlinkNamespace || name == "xmlns:xlink";
        out += ' ';
        out += name;
        out += "=\"";
        // XML has no attributes without a value, so a missing one is written as an empty string.
        const char* v = a->value.String() ? a->value.String() : "";
        AppendEscaped(&out, v, std::strlen(v));
        out += '"';
    }
    // Without this an XML reader does not take the elements for SVG, and an "xlink:" prefix in the
    // content would be undeclared.
    if (!hasSvgNamespace)
        out += " xmlns=\"http://www.w3.org/2000/svg\"";
    if (!hasXlinkNamespace)
        out += " xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
    out += '>';
    return out;
}

// A state machine over the bytes, with tagStart at the "<" of the construct being read. depth
// starts at 1 for the element itself; a nested "<svg>" makes it 2 and its "</svg>" 1 again, and
// the next "</svg>" ends the content. Do not call it again after it returns false, since depth is
// 0 then.
bool SvgMarkup::Content::Take(char c)
{
    text.push_back(c);
    size_t n = text.size();
    switch (state) {
    case kText:
        if (c == '<') {
            state = kTag;
            tagStart = n - 1;
            quote = 0;
        }
        break;
    case kComment:
        // Seven is the length of "<!--" and "-->" together, so that the dashes of the opening are
        // not taken for the end: "<!-->" has 5 bytes and stays open.
        if (n - tagStart >= 7 && text.compare(n - 3, 3, "-->") == 0)
            state = kText;
        break;
    case kCData:
        // Twelve is the nine bytes of the opening and the three of the end, which the empty
        // section just reaches.
        if (n - tagStart >= 12 && text.compare(n - 3, 3, "]]>") == 0)
            state = kText;
        break;
    case kTag:
        // A ">" or "<" inside a quoted value does not end or restart the tag.
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            break;
        }
        if (n - tagStart == 4 && text.compare(tagStart, 4, "<!--") == 0) {
            state = kComment;
        } else if (n - tagStart == 9 && text.compare(tagStart, 9, "<![CDATA[") == 0) {
            // A quote right after the "<" is not an attribute's, so it opens no value; otherwise
            // text such as <" would swallow the tags after it.
            state = kCData;
        } else if ((c == '"' || c == '\'') && n - tagStart > 2) {
            quote = c;
        } else if (c == '<') {
            tagStart = n - 1;   // the "<" before was text
        } else if (c == '>') {
            state = kText;
            if (IsSvgTag(text, tagStart, true)) {
                if (--depth == 0) {
                    // Cuts the closing tag off again, as Document writes one itself.
                    text.resize(tagStart);
                    return false;
                }
            } else if (IsSvgTag(text, tagStart, false) && text[n - 2] != '/') {
                depth++;
            }
        }
        break;
    }
    // The sum is the number of bytes taken so far, whether still held or erased, so once the limit
    // is passed this holds for later bytes too.
    if (text.size() + dropped > kMaxLength) {
        // Too long to be drawn: only what finds the end is kept.
        tooLong = true;
        size_t keep = state == kText ? 0 : tagStart;
        if (state != kText && keep == 0 && text.size() > kMaxLength)
            keep = text.size() - 16;   // one endless tag: its last bytes
        dropped += keep;
        text.erase(0, keep);
        tagStart -= std::min(tagStart, keep);
    }
    return true;
}

std::string SvgMarkup::Document(const std::string& openingTag, const std::string& content)
{
    std::string out;
    // The 6 is the length of "</svg>"; replaced references may still make the string grow.
    out.reserve(openingTag.size() + content.size() + 6);
    out += openingTag;
    const char* s = content.data();
    size_t n = content.size();
    for (size_t i = 0; i < n;) {
        // CDATA holds its bytes as they are.
        if (n - i >= 9 && std::memcmp(s + i, "<![CDATA[", 9) == 0) {
            // A section without an end is copied up to the end of the content.
            const char* end = static_cast<const char*>(memmem(s + i, n - i, "]]>", 3));
            size_t stop = end != nullptr ? size_t(end - s) + 3 : n;
            out.append(s + i, stop - i);
            i = stop;
            continue;
        }
        if (s[i] != '&') {
            out += s[i++];
            continue;
        }
        size_t length = ReferenceLength(s + i, n - i);
        if (IsXmlReference(s + i, length)) {
            out.append(s + i, length);
        } else {
            std::string text;
            // The decoder's result is compared with its input: if equal, the bytes were no
            // reference, and "&foo" becomes "&amp;foo". Otherwise the text is escaped again, so
            // that "&#60;" becomes "&lt;" and not a "<" that would open a tag.
            CharRefs::Decode(s + i, length, CharRefs::Context::kText, &text);
            if (text.compare(0, std::string::npos, s + i, length) == 0)
                out += "&amp;" + text.substr(1);   // no reference: a bare "&"
            else
                AppendEscaped(&out, text.data(), text.size());
        }
        // length is at least 1, so the loop moves on even at a lone "&".
        i += length;
    }
    out += "</svg>";
    return out;
}
