#pragma once

// Where cache files may live. The cache only reads, writes and removes
// files inside its folder, judged after resolving symbolic links and "..",
// so a log line or a setting can never make it touch another file.

#include <string>

// The folder a cache location names, with one trailing '/': an absolute
// path other than "/". Anything else (empty, relative, "/", "//") gives the
// default folder with one line on standard error.
std::string CacheFolderFor(const std::string& location, const std::string& fallback);

// The folder with symbolic links resolved and a trailing '/', or empty when
// it does not exist.
std::string ResolvedFolder(const std::string& folder);

// Whether path names an existing entry strictly inside resolvedFolder (as
// ResolvedFolder gives it).
bool InsideCacheFolder(const char* path, const std::string& resolvedFolder);
