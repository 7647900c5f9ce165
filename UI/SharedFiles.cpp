/*
 * Finds shipped files by trying a few folders relative to the executable's own and returning the
 * first regular file. Each miss, an unknown executable folder included, comes back as an empty
 * string.
 */
#include "UI/SharedFiles.h"

#include "Platform/Core/Path.h"
#include "Prefs/Model/Pref.h"

#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>

// Set by the build: the data folders relative to the folder of the
// installed executable.
#ifndef VELNOR_SHARE_FROM_BIN
#define VELNOR_SHARE_FROM_BIN "../share/velnor"
#endif
#ifndef VELNOR_DATA_FROM_BIN
#define VELNOR_DATA_FROM_BIN "../share"
#endif

namespace SharedFiles {

namespace {

// The order of roots is the order of preference. With folder "/usr/bin" and root
// "../share/velnor", "demo/index.html" is tried as "/usr/bin/../share/velnor/demo/index.html".
// Folders of that name are passed over; a link to a file is accepted.
std::string FirstThatExists(const std::string& folder, const char* relative, std::initializer_list<const char*> roots)
{
    if (folder.empty() || !relative || !relative[0])
        return "";
    for (const char* root : roots) {
        std::string candidate = folder + "/" + root + "/" + relative;
        BPath path(candidate.c_str());
        struct stat st;
        if (path.InitCheck() == B_OK && stat(path.Path(), &st) == 0 && S_ISREG(st.st_mode))
            return path.Path();
    }
    return "";
}

}   // namespace

std::string Executable()
{
    char exe[4096];
    // readlink adds no ending zero, so the string is built from the length it returns; on failure
    // that is -1 and the result is empty.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? std::string(exe, size_t(n)) : std::string();
}

std::string ExecutableFolder()
{
    // A folder set in the preferences wins over the one the process runs from.
    if (const char* dir = Pref::Default.AppDir(); dir && dir[0])
        return dir;
    std::string path = Executable();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string Find(const char* relative, const std::string& folder)
{
    // "." finds files lying beside the executable, as in a build folder.
    return FirstThatExists(folder, relative, {VELNOR_SHARE_FROM_BIN, ".", "../share"});
}

std::string FindData(const char* relative, const std::string& folder)
{
    return FirstThatExists(folder, relative, {VELNOR_DATA_FROM_BIN, "../share"});
}

}   // namespace SharedFiles
