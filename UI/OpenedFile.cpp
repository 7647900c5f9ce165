/*
 * Sorts a file by the most specific evidence first: a URL attribute, the bookmark type, whether
 * ReadBookmark accepts it, and only then HTML or text. The order matters because a link file whose
 * type builds on plain text would otherwise open as text.
 */
#include "UI/OpenedFile.h"

#include "Platform/Core/Node.h"
#include "Platform/Core/Path.h"
#include "UI/Alert.h"
#include "UI/BookmarkMenu.h"

#include <QMimeDatabase>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kBookmarkType = "application/x-vnd.Be-bookmark";

bool IsText(const char* type)
{
    if (std::strcmp(type, "text/plain") == 0)
        return true;
    // Follows parent types in the MIME database, so a source code type derived from text/plain
    // counts as text.
    QMimeType known = QMimeDatabase().mimeTypeForName(QString::fromUtf8(type));
    return known.isValid() && known.inherits("text/plain");
}

std::string FileUrl(const char* path)
{
    BPath absolute(path);
    return std::string("file://") + (absolute.Path() ? absolute.Path() : path);
}

}   // namespace

FileKind LocationOfFile(const char* path, std::string* location)
{
    location->clear();
    if (!path)
        return FileKind::kUnknown;
    char url[256];
    // Reads at most 255 bytes, which leaves room for the terminator at url[n].
    ssize_t n = BNode(path).ReadAttr("META:url", B_STRING_TYPE, 0, url, sizeof url - 1);
    if (n > 0) {
        url[n] = '\0';
        *location = url;
        return FileKind::kBookmark;
    }
    char type[256] = {};
    get_mime_type(path, type, sizeof type);
    if (std::strcmp(type, kBookmarkType) == 0)
        return FileKind::kBookmark;
    std::string title;
    if (ReadBookmark(path, location, &title))
        return FileKind::kBookmark;
    // Drops whatever a failed ReadBookmark may have left, so an unknown file ends with an empty
    // location.
    location->clear();
    if (std::strcmp(type, "text/html") == 0) {
        *location = FileUrl(path);
        return FileKind::kHtml;
    }
    if (IsText(type)) {
        *location = FileUrl(path);
        return FileKind::kText;
    }
    return FileKind::kUnknown;
}

void AlertUnknownFile(const char* path)
{
    BPath p(path);
    const char* leaf = p.Leaf() ? p.Leaf() : path;
    char text[512];
    std::snprintf(text, sizeof text, "Velnor was unable to handle '%s' (unknown type)", leaf ? leaf : "");
    ShowAlert(text, "Velnor", "Ok");
}
