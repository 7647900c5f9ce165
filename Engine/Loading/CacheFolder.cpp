/*
 * Turns a configured location into a slash-terminated cache folder, and decides by resolved paths,
 * so links and ".." are followed, whether a file lies inside it.
 */
#include "Engine/Loading/CacheFolder.h"

#include "Engine/Base/Trace.h"
#include "Platform/Core/Mutex.h"

#include <cstdlib>

namespace {

std::string RealPath(const char* path)
{
    char* r = realpath(path, nullptr);
    if (!r)
        return std::string();
    std::string s(r);
    std::free(r);
    return s;
}

}   // namespace

std::string CacheFolderFor(const std::string& location, const std::string& fallback)
{
    // Trailing slashes collapse to one: "/a/b//" gives "/a/b/", while "/" or "///" finds npos and
    // falls back.
    size_t end = location.find_last_not_of('/');
    if (!location.empty() && location[0] == '/' && end != std::string::npos)
        return location.substr(0, end + 1) + '/';
    // Once per value: the log is read at start and written at exit.
    struct Warned {
        Mutex lock;
        bool any VN_GUARDED_BY(lock) = false;
        std::string location VN_GUARDED_BY(lock);
    };
    static Warned warned;
    MutexLocker hold(warned.lock);
    // Only the last rejected value is remembered, so alternating between two bad locations warns
    // each time.
    if (!warned.any || warned.location != location) {
        warned.any = true;
        warned.location = location;
        DiagErr("Cache: location \"%s\" is not an absolute folder other than \"/\"; using %s\n", location.c_str(),
            fallback.c_str());
    }
    return fallback.empty() || fallback.back() == '/' ? fallback : fallback + '/';
}

std::string ResolvedFolder(const std::string& folder)
{
    std::string f = folder.empty() ? std::string() : RealPath(folder.c_str());
    if (f.empty())
        return f;
    // The slash keeps "/a/Cache2/x" from matching the folder "/a/Cache" as a prefix.
    if (f.back() != '/')
        f += '/';
    return f;
}

bool InsideCacheFolder(const char* path, const std::string& resolvedFolder)
{
    if (!path || resolvedFolder.empty())
        return false;
    // A path that does not exist resolves to empty and so counts as outside.
    std::string p = RealPath(path);
    return p.size() > resolvedFolder.size() && p.compare(0, resolvedFolder.size(), resolvedFolder) == 0;
}
