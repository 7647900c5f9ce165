// The cache log as it is read at start and merged at exit, from a private
// settings root.
#include "Engine/Loading/Cache.h"
#include "Platform/Core/Path.h"
#include "Prefs/Model/Pref.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietEngine();
    static std::string folder;
    if (folder.empty()) {
        if (FuzzFolder().empty())
            return 0;
        setenv("XDG_CONFIG_HOME", FuzzFolder().c_str(), 1);
        folder = FuzzFolder() + "/Velnor/NetCache/";
        create_directory(folder.c_str(), 0700);
        Pref::Default.SetCacheLocation(folder.c_str());
    }
    std::string log = folder + "CacheLog";
    FILE* f = std::fopen(log.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    Cache cache;
    cache.Init();
    cache.Shutdown();
    return 0;
}
