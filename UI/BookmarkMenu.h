#pragma once

// Fills a menu from a folder of bookmark files: first the bookmarks in the
// folder's own order, then (when there are subfolders) a separator and one
// submenu per subfolder, filled the same way. A bookmark is a file with
// the attributes META:url and META:title (both non-empty), or a desktop
// link file (Type=Link with URL= and Name=).

#include <functional>
#include <string>

class QMenu;

// Adds one item labelled title that opens url.
using AddBookmarkItem = std::function<void(QMenu* menu, const char* title, const char* url)>;

void BuildBookmarkMenu(QMenu* menu, const char* folder, const AddBookmarkItem& add);

// The URL and title of a bookmark file; false when it is none.
bool ReadBookmark(const char* path, std::string* url, std::string* title);
