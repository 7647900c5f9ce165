#include "UI/BookmarkFile.h"

#include "Engine/Base/Chars.h"
#include "Platform/Core/Diag.h"
#include "Platform/Core/Node.h"
#include "Platform/Core/Path.h"
#include "Platform/Core/StateFile.h"
#include "UI/BookmarkMenu.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kBookmarkType = "application/x-vnd.Be-bookmark";
// What the menus read of an attribute.
constexpr size_t kMaxAttr = 255;
// Suffixes tried before a name counts as taken for good.
constexpr int kMaxSuffix = 100;

// Control bytes become spaces, a run of spaces one, none at either end.
std::string OneLine(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; p++) {
        char c = IsControlByte(*p) ? ' ' : *p;
        if (c == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// At most max bytes, never ending inside a UTF-8 sequence.
std::string CutUtf8(std::string text, size_t max)
{
    if (text.size() > max)
        text.resize(Utf8Prefix(text.c_str(), max));
    return text;
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Fills the open file fd (closed here) at path with the link and its
// attributes. The title is already one line and not empty.
bool Fill(int fd, const char* path, const std::string& title, const char* url)
{
    std::string link = "[Desktop Entry]\nType=Link\nName=" + title + "\nURL=" + url + "\n";
    bool written = WriteAll(fd, link);
    if (close(fd) != 0)
        written = false;
    if (!written) {
        DiagErr("Bookmark: cannot write %s\n", path);
        return false;
    }
    // Attributes are a bonus where the file system keeps them: the content
    // alone is a bookmark already.
    BNode node(path);
    node.WriteAttr("BEOS:TYPE", B_MIME_STRING_TYPE, 0, kBookmarkType, std::strlen(kBookmarkType) + 1);
    std::string shortTitle = CutUtf8(title, kMaxAttr - 1);
    node.WriteAttr("META:title", B_STRING_TYPE, 0, shortTitle.c_str(), shortTitle.size() + 1);
    // A URL the attribute would cut is read from the content instead.
    if (std::strlen(url) <= kMaxAttr)
        node.WriteAttr("META:url", B_STRING_TYPE, 0, url, std::strlen(url) + 1);
    else
        node.RemoveAttr("META:url");
    return true;
}

std::string TitleOrUrl(const char* title, const char* url)
{
    std::string line = OneLine(title);
    return line.empty() ? url : line;
}

bool IsRegularFile(const char* path)
{
    struct stat info;
    return lstat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool IsBookmarkOf(const char* path, const char* url)
{
    std::string found;
    std::string title;
    return IsRegularFile(path) && ReadBookmark(path, &found, &title) && found == url;
}

}   // namespace

std::string BookmarkFileName(const char* title, const char* url)
{
    std::string name = OneLine(title);
    if (name.empty())
        name = OneLine(url);
    for (char& c : name)
        if (c == '/')
            c = '-';
    // Not hidden, and never "." or "..".
    if (!name.empty() && name[0] == '.')
        name[0] = '_';
    name = CutUtf8(name, kMaxBookmarkName);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name.empty() ? "Untitled" : name;
}

bool RewriteBookmark(const char* path, const char* title, const char* url)
{
    if (!path || !url || !url[0] || HasControlByte(url))
        return false;
    int fd = OpenPrivateForWrite(path, O_TRUNC);
    if (fd < 0) {
        DiagErr("Bookmark: cannot rewrite %s: %s\n", path, std::strerror(errno));
        return false;
    }
    return Fill(fd, path, TitleOrUrl(title, url), url);
}

std::string WriteBookmark(const char* folder, const char* title, const char* url)
{
    if (!folder || !url || !url[0] || HasControlByte(url))
        return {};
    if (create_directory(folder, 0700) != B_OK) {
        DiagErr("Bookmark: cannot make the folder %s\n", folder);
        return {};
    }
    std::string base = BookmarkFileName(title, url);
    for (int n = 1; n <= kMaxSuffix; n++) {
        std::string path = std::string(folder) + "/" + base + (n == 1 ? "" : " " + std::to_string(n));
        int fd = OpenPrivateForWrite(path.c_str(), O_EXCL);
        if (fd >= 0)
            return Fill(fd, path.c_str(), TitleOrUrl(title, url), url) ? path : std::string();
        if (errno != EEXIST) {
            DiagErr("Bookmark: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
            return {};
        }
        // The same bookmark again is rewritten; any other file is left alone.
        if (IsBookmarkOf(path.c_str(), url))
            return RewriteBookmark(path.c_str(), title, url) ? path : std::string();
    }
    DiagErr("Bookmark: no free name for %s in %s\n", base.c_str(), folder);
    return {};
}
