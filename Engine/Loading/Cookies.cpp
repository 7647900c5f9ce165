/*
 * Parses cookie lines into Cookie nodes on a singly linked list, and decides which of them go with
 * a request. Data runs from LoadFrom through the Cookie constructor to the head of the list; match
 * then tests single nodes, and WriteTo saves and frees them in one pass. A Cookie is valid once
 * name is set, which the constructor does only after its checks pass, so match and SaveToFile test
 * that first. parseCookieFromHttp stands apart: it checks and reports a header without touching
 * the list.
 */
#include "Engine/Loading/Cookies.h"

#include "Engine/Base/Chars.h"
#include "Engine/Base/Trace.h"
#include "Platform/Core/StateFile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <unistd.h>

CookiesMgr CookiesMgr::Default;

namespace {

constexpr const char* kCookieFile = "Cookies.data";
constexpr const char* kCookieOut = "Cookies.out";

// The source need not be terminated, since the words passed in are slices of a longer line. The
// result comes from malloc and is released with free.
char* Copy(const char* s, size_t length)
{
    char* d = static_cast<char*>(std::malloc(length + 1));
    if (!d)
        return nullptr;
    std::memcpy(d, s, length);
    d[length] = '\0';
    return d;
}

}   // namespace

// An early return leaves name, domain, path and value null, so a failed Cookie can be destroyed
// like any other.
Cookie::Cookie(const char* line, Cookie* n) : next(n)
{
    const char* words[4];
    size_t lengths[4];
    const char* p = line ? line : "";
    for (int i = 0; i < 4; i++) {
        if (!NextWord(&p, &words[i], &lengths[i])) {
            error = "fewer than four words";
            return;
        }
    }
    // Each limit includes the terminator, so a domain of 199 bytes passes and one of 200 is
    // refused.
    if (lengths[0] >= size_t(kDomainBuffer) || lengths[1] >= size_t(kPathBuffer)
        || lengths[3] >= size_t(kNameValueBuffer)) {
        error = "word too long";
        return;
    }
    long when;
    // The word is followed by the rest of the line, so it is copied into a terminated string of
    // its own before parsing.
    if (!ParseLong(std::string(words[2], lengths[2]).c_str(), &when)) {
        error = "expiry is not a number";
        return;
    }
    char* word = Copy(words[3], lengths[3]);
    if (!word) {
        error = "out of memory";
        return;
    }
    // Must run before the "=" is overwritten: after that the string would end at the name and the
    // value would go unchecked.
    if (HasControlByte(word)) {
        std::free(word);
        error = "control bytes in name or value";
        return;
    }
    domain = Copy(words[0], lengths[0]);
    path = Copy(words[1], lengths[1]);
    if (!domain || !path) {
        std::free(word);
        std::free(domain);
        std::free(path);
        // Reset so that the destructor does not free the same blocks again.
        domain = path = nullptr;
        error = "out of memory";
        return;
    }
    expires = when;
    name = word;
    // Only the first "=" splits: "id=a=b" gives name "id" and value "a=b". Both live in one
    // allocation, and without a "=" value stays null.
    if (char* equals = std::strchr(word, '=')) {
        *equals = '\0';
        value = equals + 1;
    }
}

// value points into the block of name, so it is not freed by itself. next is left alone, because
// CookiesMgr walks the list and deletes the nodes.
Cookie::~Cookie()
{
    std::free(name);
    std::free(domain);
    std::free(path);
}

bool Cookie::hostMatchDomain(const char* host, const char* domain)
{
    if (!host || !domain)
        return false;
    if (domain[0] == '.')
        domain++;
    size_t h = std::strlen(host);
    size_t d = std::strlen(domain);
    if (d == 0 || d > h)
        return false;
    if (strcasecmp(host + (h - d), domain) != 0)
        return false;
    return d == h || host[h - d - 1] == '.';
}

bool Cookie::match(const char* host, const char* requestPath, char* buffer, int size) const
{
    if (!IsValid() || !requestPath)
        return false;
    bool domainOk = hostMatchDomain(host, domain);
    bool pathOk = std::strncmp(requestPath, path, std::strlen(path)) == 0;
    if (domainOk && !pathOk) {
        DiagOut("could have been : %s != %s\n", requestPath, path);
        return false;
    }
    if (!domainOk)
        return false;
    // A cookie whose expiry time has passed is no longer sent; 0 (or a
    // negative time) means the file gave none.
    if (expires > 0 && expires < long(std::time(nullptr)))
        return false;
    // A null buffer or a size of 0 makes the call a pure test.
    if (buffer && size > 0)
        std::snprintf(buffer, size_t(size), "Cookie: %s=%s", name, value ? value : "");
    return true;
}

void Cookie::SaveToFile(FILE* file) const
{
    if (!IsValid() || !file)
        return;
    // A cookie read as plain "id" is written as "id=", which reads back with an empty value
    // instead of a null one.
    std::fprintf(file, "%s %s %ld %s=%s\n", domain, path, expires, name, value ? value : "");
}

bool Cookie::parseCookieFromHttp(const char* text, const char* host)
{
    if (!text)
        return false;
    const char* p = text;
    while (*p == ' ')
        p++;
    if (strncasecmp(p, "Set-Cookie:", 11) == 0)
        p += 11;
    auto skipSeparators = [&p] {
        while (*p == ' ' || *p == ';')
            p++;
    };
    auto isEnd = [](char c) { return c == '\0' || c == ';' || c == ' '; };

    skipSeparators();
    const char* start = p;
    // Without a "=" the name takes all the remaining text and the loops below find nothing left.
    while (*p && *p != '=')
        p++;
    std::string name(start, size_t(p - start));
    if (*p == '=')
        p++;
    while (!isEnd(*p))   // the value is checked, never shown
        p++;

    bool secure = false;
    bool havePath = false;
    bool haveDomain = false;
    std::string cookiePath;
    std::string cookieDomain;
    // The value of an attribute whose name (skip bytes) starts at p.
    auto readValue = [&p, &isEnd](size_t skip, std::string* out) {
        p += skip;
        const char* value = p;
        while (!isEnd(*p))
            p++;
        out->assign(value, size_t(p - value));
    };
    // Each turn moves p forward, so the loop ends. Only the first path and the first domain count;
    // a repeat is stepped over byte by byte like unknown text.
    while (*p) {
        skipSeparators();
        if (!*p)
            break;
        if (strncasecmp(p, "secure", 6) == 0) {
            secure = true;
            p += 6;
        } else if (!havePath && strncasecmp(p, "path=", 5) == 0) {
            readValue(5, &cookiePath);
            havePath = true;
        } else if (!haveDomain && strncasecmp(p, "domain=", 7) == 0) {
            readValue(7, &cookieDomain);
            haveDomain = true;
        } else {
            p++;
        }
    }
    // The host stands in for a missing domain. With a null host as well, the domain is empty and
    // the match test below is skipped.
    if (!haveDomain)
        cookieDomain = host ? host : "";
    if (host && !hostMatchDomain(host, cookieDomain.c_str())) {
        DiagErr("Set-Cookie: cookie %s rejected: domain %s does not match host %s\n", name.c_str(),
            cookieDomain.c_str(), host);
        return false;
    }
    DiagOut("Set-Cookie: cookie %s domain %s path %s%s\n", name.c_str(), cookieDomain.c_str(),
        havePath ? cookiePath.c_str() : "(none)", secure ? " secure" : "");
    return true;
}

CookiesMgr::CookiesMgr()
{
    LoadFrom(kCookieFile);
}

CookiesMgr::~CookiesMgr() { Shutdown(); }

void CookiesMgr::Clear()
{
    while (head) {
        Cookie* c = head;
        head = c->next;
        delete c;
    }
}

void CookiesMgr::LoadFrom(const char* file)
{
    // The old cookies go first, so the store is empty when the file cannot be opened.
    Clear();
    FILE* in = OpenRegularStream(file);
    if (!in) {
        DiagPerror("Could not read cookie file");
        return;
    }
    std::string text;
    int number = 0;
    bool cut, nul;
    while (ReadStateLine(in, &text, Cookie::kLineBuffer - 1, &cut, &nul)) {
        // Counts comments and skipped lines too, so the number reported is the real position in
        // the file.
        number++;
        if (cut || nul) {
            // A line that is too long or not text is dropped whole; the
            // next line is read as the line it is.
            if (cut)
                DiagErr("%s: line %d skipped: longer than %d bytes\n", file, number, Cookie::kLineBuffer - 1);
            else
                DiagErr("%s: line %d skipped: a NUL byte\n", file, number);
            continue;
        }
        const char* line = text.c_str();
        if (line[0] == '#')
            continue;
        // The new node already points at the current head, but head moves to it only once it
        // proves valid. Adding at the front is what reverses the file's order.
        Cookie* cookie = new Cookie(line, head);
        if (!cookie->IsValid()) {
            DiagErr("%s: line %d skipped: %s\n", file, number, cookie->Error());
            cookie->next = nullptr;
            delete cookie;
            continue;
        }
        head = cookie;
    }
    std::fclose(in);
}

void CookiesMgr::Shutdown() { WriteTo(kCookieOut); }

void CookiesMgr::WriteTo(const char* file)
{
    // Returning before the open means an empty store neither creates nor touches the file.
    if (!head)
        return;
    // Never through a symbolic link: the file would be appended to
    // whatever the link names.
    FILE* out = OpenPrivateStream(file, O_APPEND, "a");
    if (!out)
        DiagPerror("Could not write cookie file");
    // The nodes are freed even when the file could not be opened, so the store ends empty either
    // way.
    while (head) {
        Cookie* c = head;
        head = c->next;
        if (out)
            c->SaveToFile(out);
        delete c;
    }
    // Buffered output may reach the disk only here, so a write error can first show up in fclose.
    if (out && std::fclose(out) != 0)
        DiagPerror("Could not write cookie file");
}
