#pragma once

// Fills a menu from a folder of bookmark files: first the bookmarks, then
// (when there are subfolders) a separator and one submenu per subfolder,
// filled the same way. A bookmark is a file with the attributes META:url
// and META:title (both non-empty), or a desktop link file (Type=Link with
// URL= and Name=). Bookmarks are sorted by title or newest first (the
// History folder); subfolders by name.

#include <ctime>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;

// Adds one item labelled title that opens url.
using AddBookmarkItem = std::function<void(QMenu* menu, const char* title, const char* url)>;

enum class BookmarkOrder { kByTitle, kNewestFirst };

void BuildBookmarkMenu(QMenu* menu, const char* folder, const AddBookmarkItem& add,
    BookmarkOrder order = BookmarkOrder::kByTitle);
// Removes every item after the separator after (and their submenus), then
// builds them again from the folder: what the folder holds now shows the
// next time the menu opens.
void RebuildBookmarkMenu(QMenu* menu, QAction* after, const char* folder, const AddBookmarkItem& add,
    BookmarkOrder order);

// One entry of a bookmark folder: a bookmark file or a subfolder (links
// followed).
struct BookmarkEntry {
    std::string path;
    std::string name;    // the leaf name
    std::string title;   // bookmarks only
    std::string url;     // bookmarks only
    bool folder = false;
    timespec modified = {};
};

// The bookmarks and subfolders of folder, in the folder's own order; empty
// when it cannot be read. Other files are left out.
std::vector<BookmarkEntry> ReadBookmarkFolder(const char* folder);
// Bookmarks first, by title or newest first (ties by title), then the
// subfolders by name.
void SortBookmarks(std::vector<BookmarkEntry>* entries, BookmarkOrder order);

// The URL and title of a bookmark file; false when it is none.
bool ReadBookmark(const char* path, std::string* url, std::string* title);
