/*
 * Helpers that set up a test's files and environment and take them away again. A folder that could
 * not be made is an empty string, which RemoveTree accepts, so clean-up needs no check of its own.
 * PrivateConfigRoot joins both halves: its destructor body removes the folder first, then its
 * ScopedEnv member restores the variable.
 */
#include "tests/Support/TestPaths.h"

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

std::string FixturePath(const char* relative)
{
    return std::string(VELNOR_SOURCE_DIR) + "/tests/fixtures/" + relative;
}

std::string MakeTempDir(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    // mkdtemp writes the final name over the six X characters, so it needs a writable string.
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

void RemoveTree(const std::string& path)
{
    if (path.empty())
        return;
    // Depth first, without following links: each entry after its content.
    nftw(
        path.c_str(),
        [](const char* entry, const struct stat*, int, struct FTW*) {
            std::remove(entry);
            // Zero keeps the walk going even when an entry could not be removed.
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : key(name)
{
    // The old value is copied before setenv or unsetenv, which may invalidate the pointer getenv
    // returned.
    const char* old = std::getenv(name);
    hadOld = old != nullptr;
    if (hadOld)
        oldValue = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    // A variable that was set but empty becomes empty again, not unset.
    if (hadOld)
        setenv(key.c_str(), oldValue.c_str(), 1);
    else
        unsetenv(key.c_str());
}

// The folder is made before the variable is set: env is built from dir.
PrivateConfigRoot::PrivateConfigRoot(const char* prefix)
    : dir(MakeTempDir(prefix)), env("XDG_CONFIG_HOME", dir.empty() ? std::getenv("XDG_CONFIG_HOME") : dir.c_str())
{
    if (!dir.empty() && mkdir((dir + "/Velnor").c_str(), 0755) != 0) {
        RemoveTree(dir);
        dir.clear();
    }
}

PrivateConfigRoot::~PrivateConfigRoot()
{
    RemoveTree(dir);
}

void WriteTestFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of this statement, so the bytes are flushed before
    // the function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string WriteTestFile(const std::string& dir, const char* name, const std::string& bytes)
{
    std::string path = dir + "/" + name;
    WriteTestFile(path, bytes);
    return path;
}

std::string ReadTestFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
