#pragma once

// The file name a download is saved under: the one its Content-Disposition
// gives, else the last segment of its URL's path (percent-decoded), made
// safe for the download folder: a name, never a path (what comes after the
// last "/" or "\"), no control characters (C0, DEL and C1 become "_"), no
// characters that turn text around or hide (bidirectional controls,
// zero-width marks), bytes that are not UTF-8 as "_", no leading dots or
// blanks (no hidden file, no "..") and no trailing ones, at most kMaxBytes
// bytes (the extension kept), and "download" when nothing is left.
//
// A name already taken becomes "name (1).ext", "name (2).ext", ...;
// compound extensions (".tar.gz") stay whole.
//
// Threads: pure functions.

#include <string>

namespace DownloadName {

// Room for " (9999)" within the 255 bytes a file name may have.
constexpr size_t kMaxBytes = 240;

// The safe name for a download: from the header's name when it is not
// empty, else from path (a URL's path, with or without its query).
std::string Choose(const std::string& headerName, const char* path);
// name made safe as above.
std::string Safe(const std::string& name);
// The n-th name tried when name is taken (n from 1): "a (n).txt".
std::string Numbered(const std::string& name, int n);

}   // namespace DownloadName
