#include "tests/Support/TestPaths.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

std::string FixturePath(const char* relative)
{
    return std::string(VELNOR_SOURCE_DIR) + "/tests/fixtures/" + relative;
}

std::string MakeTempDir(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}
