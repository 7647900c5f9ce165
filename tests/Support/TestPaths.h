#pragma once

// Paths for tests: fixtures in the source tree and private temporary folders.

#include <string>

std::string FixturePath(const char* relative);
// Creates a new folder under /tmp; empty on failure.
std::string MakeTempDir(const char* prefix);
// Writes bytes to a file as they are (creating or replacing it).
void WriteTestFile(const std::string& path, const std::string& bytes);
// The same for dir + "/" + name; returns that path.
std::string WriteTestFile(const std::string& dir, const char* name, const std::string& bytes);
// The whole content of a file; empty when it cannot be read.
std::string ReadTestFile(const std::string& path);
// Removes a folder and everything below it; symbolic links are removed, not
// followed. Nothing happens for an empty path.
void RemoveTree(const std::string& path);
// Removes a folder made by a test when the test's scope ends.
struct ScopedRemove {
    std::string path;
    ~ScopedRemove() { RemoveTree(path); }
};

// Sets an environment variable (unsets it for null) for the object's life,
// then gives back the value it had.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string key;
    std::string oldValue;
    bool hadOld = false;
};

// A private settings root for one test: a new temporary folder (with its
// "Velnor" folder) that $XDG_CONFIG_HOME names while the object lives; the
// variable is given back and the folder removed afterwards. Path() is empty
// when the folder could not be made.
class PrivateConfigRoot {
public:
    explicit PrivateConfigRoot(const char* prefix);
    ~PrivateConfigRoot();
    PrivateConfigRoot(const PrivateConfigRoot&) = delete;
    PrivateConfigRoot& operator=(const PrivateConfigRoot&) = delete;
    const std::string& Path() const { return dir; }

private:
    std::string dir;
    ScopedEnv env;
};
