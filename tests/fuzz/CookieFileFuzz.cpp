// The cookie file read at start, then the matching a request does and the
// file written back.
#include "Engine/Loading/Cookies.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietEngine();
    std::string path = WriteFuzzFile(data, size, "Cookies.data");
    CookiesMgr store;
    store.LoadFrom(path.c_str(), Cookie::kFromStoreFile);
    store.CookieHeader({"www.example.com", "/a/b", false}, 1000);
    store.CookieHeader({"example.com", "/", true}, 1000);
    store.WriteTo((path + ".out").c_str());
    RemoveFuzzFile(path + ".out");
    store.Clear();
    RemoveFuzzFile(path);
    return 0;
}
