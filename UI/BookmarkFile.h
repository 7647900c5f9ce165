#pragma once

// Bookmark files the browser writes: the visited pages in the History
// folder and the pages "Add to Bookmarks" keeps in the Bookmarks folder.
// A bookmark is a file of type application/x-vnd.Be-bookmark with the
// attributes META:url and META:title; its content is the same link as a
// desktop link file, so it still reads where attributes are not kept (and
// where the URL is too long for the attribute).
//
// Names come from page titles, which a page chooses: they never contain a
// "/" or a control byte, never start with a dot, and are bounded. Files are
// private to the user (visited pages are), and never written through a
// symbolic link.

#include <cstddef>
#include <string>

constexpr size_t kMaxBookmarkName = 100;   // bytes, before any " 2" suffix

// The file name for a bookmark of title, or of url when the title is empty:
// control bytes and runs of spaces become one space, "/" becomes "-", a
// leading dot "_", cut to kMaxBookmarkName bytes on a character boundary;
// "Untitled" when nothing is left.
std::string BookmarkFileName(const char* title, const char* url);

// Writes a bookmark of url into folder (made when missing) under the name
// BookmarkFileName gives. An existing file of that name is rewritten only
// when it is a bookmark of the same url; otherwise " 2", " 3", ... is
// appended until a name is free. Returns the path; empty on failure (a url
// with control bytes, a folder that cannot be made or written).
std::string WriteBookmark(const char* folder, const char* title, const char* url);

// Rewrites the bookmark file at path (a regular file, not a link) with
// title and url; its modification time becomes now. False for anything
// else at the path.
bool RewriteBookmark(const char* path, const char* title, const char* url);
