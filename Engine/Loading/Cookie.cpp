/*
 * Decides whether a stored cookie goes with a request, and turns cookies into lines of the cookie
 * file and back. AppliesTo checks expiry and https first, then the host, then the path, by way of
 * DomainMatch and PathMatch, which also serve the checks on newly received cookies. FromLine tests
 * a line in full before it fills in the cookie, and ToLine refuses words that FromLine would split
 * differently, so the two must change together.
 */
#include "Engine/Loading/Cookie.h"

#include "Engine/Base/Chars.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstring>

namespace {

bool IsIpAddress(const std::string& host)
{
    unsigned char address[16];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

bool HasBlank(const std::string& s)
{
    for (char c : s)
        if (IsBlank(c))
            return true;
    return false;
}

std::string Lower(const char* s, size_t n)
{
    std::string out(s, n);
    for (char& c : out)
        c = char(std::tolower((unsigned char)c));
    return out;
}

// The fifth word: flags joined by ";", unknown ones passed over.
void ReadFlags(const char* word, size_t length, Cookie* c)
{
    std::string flags = Lower(word, length);
    size_t at = 0;
    // With "secure;httponly" (15 bytes) the pieces end at 6 and 15, and at then becomes 16, past
    // the size, which ends the loop. If samesite is given twice, the later one wins.
    while (at <= flags.size()) {
        size_t end = flags.find(';', at);
        if (end == std::string::npos)
            end = flags.size();
        std::string flag = flags.substr(at, end - at);
        if (flag == "secure")
            c->secure = true;
        else if (flag == "httponly")
            c->httpOnly = true;
        else if (flag == "hostonly")
            c->hostOnly = true;
        else if (flag == "samesite=strict")
            c->sameSite = SameSite::kStrict;
        else if (flag == "samesite=lax")
            c->sameSite = SameSite::kLax;
        else if (flag == "samesite=none")
            c->sameSite = SameSite::kNone;
        at = end + 1;
    }
}

}   // namespace

bool DomainMatch(const std::string& host, const std::string& domain)
{
    if (domain.empty() || domain.size() > host.size())
        return false;
    if (host == domain)
        return true;
    size_t at = host.size() - domain.size();
    return host.compare(at, domain.size(), domain) == 0 && host[at - 1] == '.' && !IsIpAddress(host);
}

bool PathMatch(const std::string& requestPath, const std::string& cookiePath)
{
    if (requestPath == cookiePath)
        return true;
    // A request shorter than the cookie path fails here too, so "/a/" does not cover "/a".
    if (cookiePath.empty() || requestPath.compare(0, cookiePath.size(), cookiePath) != 0)
        return false;
    return cookiePath.back() == '/' || (requestPath.size() > cookiePath.size() && requestPath[cookiePath.size()] == '/');
}

std::string DefaultPath(const std::string& requestPath)
{
    if (requestPath.empty() || requestPath[0] != '/')
        return "/";
    size_t last = requestPath.rfind('/');
    if (last == 0)
        return "/";
    // The last slash is dropped as well: "/a/b/" gives "/a/b".
    return requestPath.substr(0, last);
}

bool Cookie::AppliesTo(const std::string& host, const std::string& requestPath, bool secureRequest, int64_t now) const
{
    if (Expired(now) || (secure && !secureRequest))
        return false;
    if (hostOnly ? host != domain : !DomainMatch(host, domain))
        return false;
    return PathMatch(requestPath, path);
}

std::string Cookie::Pair() const { return name.empty() ? value : name + "=" + value; }

bool Cookie::FromLine(const char* line, Cookie* out, const char** why)
{
    *out = Cookie();
    const char* words[5];
    size_t lengths[5];
    const char* p = line ? line : "";
    for (int i = 0; i < 4; i++) {
        if (!NextWord(&p, &words[i], &lengths[i])) {
            *why = "fewer than four words";
            return false;
        }
    }
    // A domain of 199 bytes passes and one of 200 does not. The length is taken before a leading
    // dot is removed.
    if (lengths[0] >= size_t(kDomainBuffer) || lengths[1] >= size_t(kPathBuffer)
        || lengths[3] >= size_t(kNameValueBuffer)) {
        *why = "word too long";
        return false;
    }
    long when;
    if (!ParseLong(std::string(words[2], lengths[2]).c_str(), &when)) {
        *why = "expiry is not a number";
        return false;
    }
    std::string pair(words[3], lengths[3]);
    if (HasControlByte(pair.c_str())) {
        *why = "control bytes in name or value";
        return false;
    }
    const char* domain = words[0];
    size_t domainLength = lengths[0];
    if (domain[0] == '.') {
        domain++;
        domainLength--;
    }
    if (domainLength == 0) {
        *why = "no domain";
        return false;
    }
    // The checks are done by now: a refused line leaves *out a default cookie, not a half-filled
    // one.
    out->domain = Lower(domain, domainLength);
    out->path.assign(words[1], lengths[1]);
    // A negative time is what earlier files held for "none".
    out->expires = when > 0 ? when : 0;
    // The first "=" splits: "a=b=c" is name "a" and value "b=c", and "=v" is a value without a
    // name.
    size_t equals = pair.find('=');
    if (equals == std::string::npos) {
        out->name = pair;
    } else {
        out->name = pair.substr(0, equals);
        out->value = pair.substr(equals + 1);
    }
    if (NextWord(&p, &words[4], &lengths[4]))
        ReadFlags(words[4], lengths[4], out);
    // Set even when expires is 0, since CookiesMgr::WriteTo leaves out cookies that are not
    // persistent.
    out->persistent = true;
    *why = nullptr;
    return true;
}

bool Cookie::ToLine(std::string* line) const
{
    // A blank inside a word, or an empty path, would shift the words after it when FromLine splits
    // the line. The 1 counts the "=".
    if (HasBlank(name) || HasBlank(value) || HasBlank(domain) || HasBlank(path) || domain.empty()
        || domain.size() >= size_t(kDomainBuffer) || path.size() >= size_t(kPathBuffer) || path.empty()
        || name.size() + 1 + value.size() >= size_t(kNameValueBuffer))
        return false;
    // A cookie without a name keeps its value after the "=", where a
    // reader finds it again.
    *line = domain + " " + path + " " + std::to_string(expires) + " " + name + "=" + value;
    std::string flags;
    auto add = [&flags](const char* flag) {
        if (!flags.empty())
            flags += ';';
        flags += flag;
    };
    if (secure)
        add("secure");
    if (httpOnly)
        add("httponly");
    if (hostOnly)
        add("hostonly");
    if (sameSite != SameSite::kDefault)
        add(sameSite == SameSite::kStrict ? "samesite=strict" : sameSite == SameSite::kLax ? "samesite=lax"
                                                                                          : "samesite=none");
    if (!flags.empty())
        *line += " " + flags;
    *line += "\n";
    return true;
}
