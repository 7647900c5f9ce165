/*
 * Turns path text into absolute, slash-clean form and works out the user's home, settings and
 * download folders. BPath stores only what Normalise returned, so GetParent and Leaf can cut at
 * the last slash without checking for doubled or trailing ones. The folder lookups build on each
 * other: settings fall back to home, and downloads to both. Nothing is cached, so a changed
 * environment variable shows in the next call.
 */
#include "Platform/Core/Path.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Joins the components of an absolute path, resolving "." and ".." and
// dropping repeated slashes. ".." at the root stays at the root.
std::string Normalise(const std::string& absolute)
{
    // Works on the text alone and does not consult the file system, so a symbolic link before ".."
    // is not followed. For example "/a/./b//../c" collects a and b, drops b at "..", then adds c,
    // giving "/a/c".
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= absolute.size()) {
        size_t slash = absolute.find('/', at);
        if (slash == std::string::npos)
            slash = absolute.size();
        std::string part = absolute.substr(at, slash - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        // When no slash is left, slash equals the size, so this steps past the end and stops the
        // loop.
        at = slash + 1;
    }
    if (parts.empty())
        return "/";
    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    return result;
}

std::string HomeDirectory()
{
    const char* home = getenv("HOME");
    // A relative or empty HOME is ignored, and the password database is asked instead.
    if (home && home[0] == '/')
        return Normalise(home);
    struct passwd* entry = getpwuid(getuid());
    if (entry && entry->pw_dir && entry->pw_dir[0] == '/')
        return Normalise(entry->pw_dir);
    return "/";
}

std::string SettingsDirectory()
{
    const char* config = getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return Normalise(config);
    return Normalise(HomeDirectory() + "/.config");
}

// A value of user-dirs.dirs: "$HOME/Path" or "/Path", in double quotes,
// with backslash escapes. Empty when it is neither.
std::string UserDirValue(const std::string& quoted)
{
    if (quoted.size() < 2 || quoted.front() != '"')
        return "";
    std::string value;
    size_t i = 1;
    // An escaped quote does not end the value, because the backslash step skips to the character
    // after it. Text after the closing quote is ignored.
    for (; i < quoted.size() && quoted[i] != '"'; i++) {
        if (quoted[i] == '\\' && i + 1 < quoted.size())
            i++;
        value += quoted[i];
    }
    if (i == quoted.size())
        return "";
    // The character after "$HOME" must be a slash or the end, so "$HOMEX/a" is not expanded and
    // fails the leading-slash test below.
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
        value = HomeDirectory() + value.substr(5);
    return value.empty() || value[0] != '/' ? "" : Normalise(value);
}

// The rest of path after prefix when path is prefix itself or continues
// with a slash; null otherwise.
const char* AfterPrefix(const char* path, const char* prefix)
{
    size_t n = strlen(prefix);
    if (strncmp(path, prefix, n) != 0)
        return nullptr;
    // Keeps "/boot/homes" from matching the prefix "/boot/home".
    if (path[n] != '\0' && path[n] != '/')
        return nullptr;
    return path + n;
}

}   // namespace

status_t BPath::SetTo(const char* newPath)
{
    if (newPath == nullptr || newPath[0] == '\0') {
        Unset();
        status = B_BAD_VALUE;
        return status;
    }
    std::string absolute;
    if (newPath[0] == '/') {
        absolute = newPath;
    } else {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) == nullptr) {
            Unset();
            status = B_ERROR;
            return status;
        }
        absolute = std::string(cwd) + "/" + newPath;
    }
    // The input was copied into absolute first, so newPath may point into this object's own path.
    path = Normalise(absolute);
    status = B_OK;
    return status;
}

status_t BPath::SetTo(const char* dir, const char* leaf)
{
    if (leaf == nullptr || leaf[0] == '\0')
        return SetTo(dir);
    if (dir == nullptr || dir[0] == '\0' || leaf[0] == '/') {
        Unset();
        status = B_BAD_VALUE;
        return status;
    }
    std::string joined = std::string(dir) + "/" + leaf;
    return SetTo(joined.c_str());
}

status_t BPath::Append(const char* relative)
{
    if (status != B_OK)
        return B_NO_INIT;
    // Unlike a failed SetTo, this refusal leaves the current path and status as they were.
    if (relative == nullptr || relative[0] == '/')
        return B_BAD_VALUE;
    if (relative[0] == '\0')
        return B_OK;
    std::string base = path;
    return SetTo(base.c_str(), relative);
}

status_t BPath::GetParent(BPath* parent) const
{
    if (parent == nullptr)
        return B_BAD_VALUE;
    if (status != B_OK)
        return B_NO_INIT;
    if (path == "/")
        return B_ENTRY_NOT_FOUND;
    size_t slash = path.rfind('/');
    // A parent directly under the root needs its own case: for "/a" the slash is at 0 and substr
    // would give an empty string.
    std::string up = slash == 0 ? std::string("/") : path.substr(0, slash);
    return parent->SetTo(up.c_str());
}

const char* BPath::Leaf() const
{
    if (status != B_OK)
        return nullptr;
    // Gives an empty string for "/". The pointer reaches into path and is valid only until the
    // object changes.
    return path.c_str() + path.rfind('/') + 1;
}

status_t find_directory(directory_which which, BPath* path, bool createIt)
{
    if (path == nullptr)
        return B_BAD_VALUE;
    std::string dir;
    switch (which) {
    case B_COMMON_SETTINGS_DIRECTORY:
    case B_USER_SETTINGS_DIRECTORY:
        dir = SettingsDirectory();
        break;
    case B_USER_DIRECTORY:
        dir = HomeDirectory();
        break;
    default:
        return B_BAD_VALUE;
    }
    if (createIt) {
        // The settings folder holds what was visited: private to the user.
        status_t made = create_directory(dir.c_str(), 0700);
        if (made != B_OK)
            return made;
    }
    return path->SetTo(dir.c_str());
}

status_t create_directory(const char* path, mode_t mode)
{
    if (path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    std::string full = path;
    // Make each prefix in turn; existing folders along the way are fine.
    for (size_t at = 1; at <= full.size(); ++at) {
        if (at != full.size() && full[at] != '/')
            continue;
        std::string prefix = full.substr(0, at);
        if (mkdir(prefix.c_str(), mode) == 0)
            continue;
        // Saved at once, since the stat call below may overwrite errno.
        int err = errno;
        struct stat info;
        if (err == EEXIST && stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        return err == EEXIST || err == ENOTDIR ? B_FILE_ERROR : B_ERROR;
    }
    return B_OK;
}

std::string UserDownloadDirectory()
{
    std::ifstream dirs(SettingsDirectory() + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOWNLOAD_DIR=";
    // A missing file yields no lines, and an unusable value does not end the search, so the first
    // valid entry wins.
    while (std::getline(dirs, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        std::string value = UserDirValue(line.substr(start + key.size()));
        if (!value.empty())
            return value;
    }
    const char* variable = getenv("XDG_DOWNLOAD_DIR");
    if (variable && variable[0] == '/')
        return Normalise(variable);
    return Normalise(HomeDirectory() + "/Downloads");
}

std::string HostPath(const char* fixedPath)
{
    if (fixedPath == nullptr)
        return std::string();
    // The longer prefix must be tried first, because "/boot/home" matches these paths too and
    // would send them under the home folder.
    if (const char* rest = AfterPrefix(fixedPath, "/boot/home/config/settings"))
        return SettingsDirectory() + rest;
    if (const char* rest = AfterPrefix(fixedPath, "/boot/home"))
        return HomeDirectory() + rest;
    return fixedPath;
}
