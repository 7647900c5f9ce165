// Provisional cookie store: empty. Reading "Cookies.data", matching and the
// exit write replace it.
#include "Engine/Loading/Cookies.h"

#include <cstdlib>
#include <cstring>

CookiesMgr CookiesMgr::Default;

Cookie::Cookie(const char*, Cookie* n) : next(n) {}
Cookie::~Cookie()
{
    std::free(name);
    std::free(domain);
    std::free(path);
}
bool Cookie::match(const char*, const char*, char*, int) const { return false; }
bool Cookie::hostMatchDomain(const char*, const char*) { return false; }
void Cookie::SaveToFile(FILE*) const {}
bool Cookie::parseCookieFromHttp(const char*, const char*) { return false; }

CookiesMgr::CookiesMgr() = default;
CookiesMgr::~CookiesMgr() { Shutdown(); }
void CookiesMgr::Shutdown()
{
    while (head) {
        Cookie* c = head;
        head = c->next;
        delete c;
    }
}
void CookiesMgr::LoadFrom(const char*) {}
