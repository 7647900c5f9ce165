#pragma once

// What a file handed to the browser opens, whether the desktop opened it
// with the browser or it was dropped on a window: a bookmark its URL, an
// HTML or a text file its own file:// URL.

#include <string>

enum class FileKind { kBookmark, kHtml, kText, kUnknown };

// The kind of the file at path and, in *location, what it opens: the URL
// of a bookmark (empty for one without it), "file://" and the absolute
// path of an HTML or text file, nothing for an unknown one. A file with a
// "META:url" attribute, of the bookmark type, or a desktop link file is a
// bookmark; the type "text/html" (exactly) is HTML; "text/plain" and the
// types built on it are text.
FileKind LocationOfFile(const char* path, std::string* location);

// The alert for a file that opens nothing: "Velnor was unable to handle
// '%s' (unknown type)" with the file's leaf name.
void AlertUnknownFile(const char* path);
