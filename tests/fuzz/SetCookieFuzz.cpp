// Set-Cookie values as a server sends them, one per line, into one store:
// parsing, the checks against the request, replacement and the limits,
// then the Cookie line of a request and each stored cookie's file line
// read back as the same cookie.
#include "Engine/Loading/Cookies.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietEngine();
    if (size == 0)
        return 0;
    // The first byte picks the page the values come from.
    static const CookieTarget kPages[] = {
        {"www.example.com", "/a/b", false},
        {"www.example.com", "/", true},
        {"shop.example.co.uk", "/cart/x", true},
        {"127.0.0.1", "/", false},
    };
    const CookieTarget& page = kPages[data[0] % 4];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    CookiesMgr store;
    const int64_t now = 1700000000;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        store.SetFromHttp(page, text.substr(at, end - at), now);
        at = end + 1;
    }
    std::string sent = store.CookieHeader(page, now);
    if (sent.size() > CookiesMgr::kMaxHeaderBytes)
        std::abort();
    for (const Cookie& c : store.Cookies()) {
        std::string line;
        if (!c.ToLine(&line))
            continue;
        Cookie back;
        const char* why;
        if (!Cookie::FromLine(line.c_str(), &back, &why) || back.name != c.name || back.value != c.value
            || back.domain != c.domain || back.path != c.path || back.secure != c.secure
            || back.hostOnly != c.hostOnly)
            std::abort();
    }
    return 0;
}
