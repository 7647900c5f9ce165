/*
 * Turns a folder of bookmark files into menu items: ReadBookmarkFolder lists one level,
 * SortBookmarks orders it, and BuildLevel adds the items and calls itself for the subfolders.
 * ReadBookmark decides what counts as a bookmark, trying the file's attributes first and the text
 * of a link file second. No listing is kept between calls, so a rebuild reads the folder again.
 */
#include "UI/BookmarkMenu.h"

#include "Platform/Core/Node.h"
#include "Platform/Core/StateFile.h"

#include <QMenu>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Keys of a desktop link file's [Desktop Entry] group.
bool ReadLinkFile(const char* path, std::string* url, std::string* title)
{
    // Only a regular file: a FIFO dropped on a window must not hang it.
    FILE* f = OpenRegularStream(path);
    if (!f)
        return false;
    char line[2048];
    bool inEntry = false;
    bool isLink = false;
    std::string u;
    std::string n;
    int lines = 0;
    // The line count bounds the work on a large file that is no link file.
    while (std::fgets(line, sizeof line, f) && lines++ < 200) {
        size_t len = std::strlen(line);
        while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r'))
            line[--len] = '\0';
        if (line[0] == '[') {
            // Any other group header switches this off again, so a URL= or Name= line of a later
            // group is not taken.
            inEntry = std::strcmp(line, "[Desktop Entry]") == 0;
            continue;
        }
        if (!inEntry)
            continue;
        if (std::strcmp(line, "Type=Link") == 0)
            isLink = true;
        else if (std::strncmp(line, "URL=", 4) == 0)
            u = line + 4;
        else if (std::strncmp(line, "Name=", 5) == 0)
            n = line + 5;
    }
    std::fclose(f);
    // Both the type and a URL are required. The caller's strings are written only past this point,
    // so a failure leaves them as they were.
    if (!isLink || u.empty())
        return false;
    *url = u;
    *title = n.empty() ? u : n;
    return true;
}

}   // namespace

bool ReadBookmark(const char* path, std::string* url, std::string* title)
{
    BNode node(path);
    if (node.InitCheck() == B_OK) {
        char u[256];
        char t[256];
        // One byte of each buffer is held back for the terminator, so at most 255 bytes are read
        // and u[nu] stays inside the array.
        ssize_t nu = node.ReadAttr("META:url", B_STRING_TYPE, 0, u, sizeof u - 1);
        ssize_t nt = node.ReadAttr("META:title", B_STRING_TYPE, 0, t, sizeof t - 1);
        if (nu > 0 && nt > 0) {
            u[nu] = '\0';
            t[nt] = '\0';
            *url = u;
            *title = t;
            return true;
        }
    }
    return ReadLinkFile(path, url, title);
}

std::vector<BookmarkEntry> ReadBookmarkFolder(const char* folder)
{
    std::vector<BookmarkEntry> entries;
    DIR* dir = folder ? opendir(folder) : nullptr;
    if (!dir)
        return entries;
    while (dirent* found = readdir(dir)) {
        if (std::strcmp(found->d_name, ".") == 0 || std::strcmp(found->d_name, "..") == 0)
            continue;
        BookmarkEntry entry;
        entry.name = found->d_name;
        entry.path = std::string(folder) + "/" + found->d_name;
        struct stat st;
        // stat follows links: a link to a folder counts as a folder, and a link whose target is
        // gone fails here and is left out.
        if (stat(entry.path.c_str(), &st) != 0)
            continue;
        entry.modified = st.st_mtim;
        entry.folder = S_ISDIR(st.st_mode);
        if (entry.folder || (S_ISREG(st.st_mode) && ReadBookmark(entry.path.c_str(), &entry.url, &entry.title)))
            entries.push_back(std::move(entry));
    }
    closedir(dir);
    return entries;
}

namespace {

// Links are followed, so a link back to a parent folder would nest without
// end: past this depth subfolders are left out.
constexpr int kMaxDepth = 8;

bool Newer(const timespec& a, const timespec& b)
{
    // Nanoseconds count only within the same second: 11 s + 1 ns is newer than 10 s + 900 ns.
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// Titles as people read them: case aside first, then byte order.
bool TitleBefore(const std::string& a, const std::string& b)
{
    int c = QString::fromUtf8(a.c_str()).compare(QString::fromUtf8(b.c_str()), Qt::CaseInsensitive);
    // Titles that differ only in case still get a fixed order: "Apple" comes before "apple", as
    // "A" is the smaller byte.
    return c != 0 ? c < 0 : a < b;
}

}   // namespace

void SortBookmarks(std::vector<BookmarkEntry>* entries, BookmarkOrder order)
{
    // Entries that compare equal keep the order the folder gave them, because the sort is stable.
    std::stable_sort(entries->begin(), entries->end(), [order](const BookmarkEntry& a, const BookmarkEntry& b) {
        // Just one of the two is a folder here; a goes first when that one is b.
        if (a.folder != b.folder)
            return b.folder;
        if (a.folder)
            return TitleBefore(a.name, b.name);
        // Asking Newer both ways finds out whether the times differ at all; equal times fall
        // through to the title.
        if (order == BookmarkOrder::kNewestFirst && (Newer(a.modified, b.modified) || Newer(b.modified, a.modified)))
            return Newer(a.modified, b.modified);
        return TitleBefore(a.title, b.title);
    });
}

namespace {

void BuildLevel(QMenu* menu, const char* folder, const AddBookmarkItem& add, BookmarkOrder order, int depth)
{
    std::vector<BookmarkEntry> entries = ReadBookmarkFolder(folder);
    SortBookmarks(&entries, order);
    bool separated = false;
    for (const BookmarkEntry& e : entries) {
        if (!e.folder) {
            add(menu, e.title.c_str(), e.url.c_str());
            continue;
        }
        // The sort put the bookmarks first, so the first subfolder marks the boundary and the
        // separator is added once.
        if (!separated)
            menu->addSeparator();
        separated = true;
        QMenu* sub = menu->addMenu(QString::fromUtf8(e.name.c_str()));
        // The top menu is depth 0. A subfolder found at depth 8 gets a submenu, but it is not
        // filled.
        if (depth < kMaxDepth)
            BuildLevel(sub, e.path.c_str(), add, order, depth + 1);
    }
}

}   // namespace

void BuildBookmarkMenu(QMenu* menu, const char* folder, const AddBookmarkItem& add, BookmarkOrder order)
{
    BuildLevel(menu, folder, add, order, 0);
}

void RebuildBookmarkMenu(QMenu* menu, QAction* after, const char* folder, const AddBookmarkItem& add,
    BookmarkOrder order)
{
    // This list is a copy, so removing actions from the menu below does not shift the indexes of
    // the loop.
    QList<QAction*> items = menu->actions();
    qsizetype from = items.indexOf(after);
    // When the menu does not hold the given separator, nothing is removed and nothing is built.
    if (from < 0)
        return;
    for (qsizetype i = from + 1; i < items.size(); i++) {
        QAction* item = items[i];
        // Items leave the menu at once but are deleted later, from the event loop, so one whose
        // signal is still being handled stays valid until then. Items with another parent are only
        // removed.
        menu->removeAction(item);
        if (QMenu* sub = item->menu())
            sub->deleteLater();   // its own action goes with it
        else if (item->parent() == menu)
            item->deleteLater();
    }
    BuildBookmarkMenu(menu, folder, add, order);
}
