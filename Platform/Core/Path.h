#pragma once

// Paths and the settings directories. The browser's fixed paths
// "/boot/home/config/settings/..." live under $XDG_CONFIG_HOME (default
// ~/.config) and "/boot/home/..." under $HOME; HostPath maps them.

#include "Platform/Core/SupportDefs.h"

#include <string>

class BPath {
public:
    BPath() = default;
    explicit BPath(const char* path) { SetTo(path); }
    BPath(const char* dir, const char* leaf) { SetTo(dir, leaf); }

    // B_BAD_VALUE for a null or empty path; relative paths are made absolute
    // against the working directory; "." and ".." components are resolved.
    status_t SetTo(const char* path);
    status_t SetTo(const char* dir, const char* leaf);
    // Appends a relative path ("a/b"); B_BAD_VALUE for an absolute one.
    status_t Append(const char* relative);
    status_t GetParent(BPath* parent) const;
    status_t InitCheck() const { return status; }
    void Unset() { path.clear(); status = B_NO_INIT; }

    const char* Path() const { return status == B_OK ? path.c_str() : nullptr; }
    const char* Leaf() const;

private:
    std::string path;
    status_t status = B_NO_INIT;
};

enum directory_which {
    B_COMMON_SETTINGS_DIRECTORY = 2010,
    B_USER_DIRECTORY = 3000,
    B_USER_SETTINGS_DIRECTORY = 3009,
};

// Both settings directories are $XDG_CONFIG_HOME (or $HOME/.config);
// B_USER_DIRECTORY is $HOME. createIt makes the folder when missing.
status_t find_directory(directory_which which, BPath* path, bool createIt = false);

// Creates the folder and any missing parents with the given mode; success
// when it already exists as a folder.
status_t create_directory(const char* path, mode_t mode);

// The user's download folder: XDG_DOWNLOAD_DIR as user-dirs.dirs in the
// settings directory names it (what "xdg-user-dir DOWNLOAD" reads), else
// the variable $XDG_DOWNLOAD_DIR, else ~/Downloads. Absolute, without a
// trailing slash; the folder need not exist.
std::string UserDownloadDirectory();

// Maps one of those fixed paths onto this machine (see above); other paths are
// returned unchanged.
std::string HostPath(const char* fixedPath);
