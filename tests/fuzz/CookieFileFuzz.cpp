// The cookie file read at start, then the matching a request does.
#include "Engine/Loading/Cookies.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietEngine();
    std::string path = WriteFuzzFile(data, size, "Cookies.data");
    CookiesMgr store;
    store.LoadFrom(path.c_str());
    char buffer[64];
    for (Cookie* c = store.CookiesList(); c; c = c->next)
        c->match("www.example.com", "/a/b", buffer, sizeof buffer);
    store.Clear();
    RemoveFuzzFile(path);
    return 0;
}
