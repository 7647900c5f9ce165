/*
 * Decides whether an answer is shown as a page, a picture or text, or goes to a download.
 * KindOfResource gathers the type, charset and disposition, and reads the first bytes only when
 * KindNeedsBytes asks for them. KindOfAnswer then settles the type, from those bytes if need be,
 * and KindOfType maps it to a kind. KindNeedsBytes and KindOfAnswer must keep the same conditions,
 * or sniffing would run without its bytes.
 */
#include "Engine/Loading/PageKind.h"

#include "Engine/Loading/ContentDisposition.h"
#include "Engine/Loading/MimeSniff.h"
#include "Engine/Loading/Resource.h"
#include "Platform/Core/DataIO.h"
#include "Platform/Core/Node.h"
#include "Platform/Core/StateFile.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

bool EndsWith(const std::string& s, const char* tail)
{
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// A type ending its subtype in "+xml" or "+json", or one of the plain XML
// and JSON types: data a person reads as text.
bool IsReadableData(const std::string& essence)
{
    return essence == "application/json" || essence == "application/xml" || essence == "application/ld+json"
        || (essence.rfind("application/", 0) == 0 && (EndsWith(essence, "+xml") || EndsWith(essence, "+json")));
}

PageKind KindOfType(const std::string& essence)
{
    // The order matters: application/xhtml+xml also ends in "+xml" and text/html also starts with
    // "text/", so either would come out as text if tested later.
    if (essence == "text/html" || essence == "application/xhtml+xml")
        return PageKind::kHtml;
    if (IsDrawnPictureType(essence))
        return PageKind::kPicture;
    if (essence.rfind("text/", 0) == 0 || IsReadableData(essence))
        return PageKind::kText;
    return PageKind::kDownload;
}

// Servers that type everything text/plain send exactly these (MIME
// Sniffing section 7, the check-for-apache-bug flag).
bool DefaultTextPlain(const std::string& essence, const char* charset)
{
    if (essence != "text/plain")
        return false;
    // Only the upper-case "UTF-8" counts, while iso-8859-1 matches in either case: text/plain with
    // "utf-8" is taken at its word and never sniffed.
    return !charset || !charset[0] || strcasecmp(charset, "iso-8859-1") == 0 || std::strcmp(charset, "UTF-8") == 0;
}

bool Attachment(const char* disposition)
{
    return disposition && disposition[0] && ContentDisposition::Parse(disposition).attachment;
}

// The first bytes of a resource, read without moving its stream.
size_t ReadHead(Resource* r, unsigned char* out, size_t size)
{
    // Data in memory is preferred to the cached file. A failed read gives 0 bytes, which the
    // sniffing takes for text/plain.
    if (BPositionIO* data = r->Data()) {
        ssize_t n = data->ReadAt(0, out, size);
        return n > 0 ? size_t(n) : 0;
    }
    const char* file = r->CachedFile();
    FILE* f = file ? OpenRegularStream(file) : nullptr;
    if (!f)
        return 0;
    size_t n = std::fread(out, 1, size, f);
    std::fclose(f);
    return n;
}

}   // namespace

std::string TypeEssence(const char* type)
{
    std::string essence;
    for (const char* p = type ? type : ""; *p && *p != ';'; p++)
        if (*p != ' ' && *p != '\t')
            essence += char(std::tolower(static_cast<unsigned char>(*p)));
    // These placeholders name no real type; emptied, they are sniffed like a missing one.
    // "Text/HTML; charset=x" has become "text/html" by here.
    if (essence == "notype" || essence == "unknown/unknown" || essence == "application/unknown" || essence == "*/*")
        essence.clear();
    return essence;
}

bool IsDrawnPictureType(const std::string& essence)
{
    // Compared exactly, so the caller passes a TypeEssence result. An image type not listed, such
    // as image/avif, ends as a download in KindOfType.
    static const char* const kDrawn[] = {
        "image/png", "image/apng", "image/jpeg", "image/jpg", "image/pjpeg", "image/gif", "image/bmp",
        "image/x-bmp", "image/x-ms-bmp", "image/x-icon", "image/vnd.microsoft.icon", "image/webp", "image/tiff",
        "image/svg+xml",
    };
    for (const char* drawn : kDrawn)
        if (essence == drawn)
            return true;
    return false;
}

bool KindNeedsBytes(const char* type, const char* charset, const char* disposition)
{
    if (Attachment(disposition))
        return false;
    std::string essence = TypeEssence(type);
    return essence.empty() || DefaultTextPlain(essence, charset);
}

PageKind KindOfAnswer(const char* type, const char* charset, const char* disposition, const unsigned char* bytes,
    size_t length)
{
    if (Attachment(disposition))
        return PageKind::kDownload;
    std::string essence = TypeEssence(type);
    // Only a missing type can be sniffed into HTML: "<html>" without a type gives a page, but sent
    // as text/plain it stays text.
    if (essence.empty())
        essence = MimeSniff::UnknownType(bytes, length);
    else if (DefaultTextPlain(essence, charset))
        essence = MimeSniff::TextOrBinary(bytes, length);
    return KindOfType(essence);
}

PageKind KindOfResource(Resource* r, bool localFile)
{
    if (!r)
        return PageKind::kHtml;
    if (r->downloadId != 0)
        return PageKind::kDownload;
    const char* type = r->mimeType;
    const char* charset = r->charset;
    // Declared outside the condition because type may point into it until KindOfAnswer returns.
    char platformType[256];
    if (localFile && !TypeEssence(type).size() && r->CachedFile()
        && get_mime_type(r->CachedFile(), platformType, sizeof platformType) == B_OK)
        type = platformType;   // by the file's name and contents
    const char* disposition = r->disposition.empty() ? nullptr : r->disposition.c_str();
    unsigned char head[MimeSniff::kHeaderBytes];
    // Stays 0 when no bytes are needed; head is then uninitialised, and KindOfAnswer does not look
    // at it.
    size_t n = 0;
    if (KindNeedsBytes(type, charset, disposition))
        n = ReadHead(r, head, sizeof head);
    return KindOfAnswer(type, charset, disposition, head, n);
}
