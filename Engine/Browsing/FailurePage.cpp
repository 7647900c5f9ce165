/*
 * Puts a failed load into words and wraps the words in a small HTML page. WhyNotAPage judges a
 * resource that arrived and WhyNothingCame explains one that did not; the reason either gives can
 * go to MakeFailurePage, which escapes it and adds the full stop, so reasons are written without
 * one.
 */
#include "Engine/Browsing/FailurePage.h"

#include "Engine/Loading/Resource.h"
#include "Engine/Loading/Url.h"
#include "Prefs/Model/Pref.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Text for the page: the characters markup would read are written as
// references.
std::string Escaped(const char* text)
{
    std::string out;
    // One pass over the input, so the ampersands of references already written are not escaped
    // again; null gives an empty string.
    for (const char* c = text ? text : ""; *c; c++) {
        switch (*c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += *c; break;
        }
    }
    return out;
}

const char* StatusName(int status)
{
    static const struct {
        int status;
        const char* name;
    } kNames[] = {
        {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
        {307, "Temporary Redirect"}, {308, "Permanent Redirect"}, {400, "Bad Request"}, {401, "Unauthorized"},
        {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"}, {410, "Gone"},
        {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
        {503, "Service Unavailable"}, {504, "Gateway Timeout"},
    };
    for (const auto& n : kNames)
        if (n.status == status)
            return n.name;
    return nullptr;
}

std::string StatusWords(int status)
{
    // The longest name has 21 characters and makes 59 with a three-digit status, so 96 bytes hold
    // the text uncut.
    char text[96];
    const char* name = StatusName(status);
    if (name)
        std::snprintf(text, sizeof text, "The server answered with status %d (%s)", status, name);
    else
        std::snprintf(text, sizeof text, "The server answered with status %d", status);
    return text;
}

std::string LocalFileWords(const char* path, int32_t size)
{
    struct stat st;
    // With a null path stat is not called and errno is stale; the null test keeps it from being
    // shown.
    if (!path || stat(path, &st) != 0)
        return errno == ENOENT || !path ? "There is no such file" : std::strerror(errno);
    // Folders and special files are named before the size test, which would otherwise call one of
    // size 0 an empty file.
    if (S_ISDIR(st.st_mode))
        return "This is a folder, not a file";
    if (!S_ISREG(st.st_mode))
        return "This is not a regular file";
    if (size == 0)
        return "The file is empty";
    if (access(path, R_OK) != 0)
        return std::strerror(errno);
    return "";
}

}   // namespace

Resource* MakeFailurePage(const char* location, const char* reason)
{
    std::string page = "<html><head><meta charset=\"utf-8\"><title>Page not loaded</title></head><body>\n"
                       "<h2>Could not load this page</h2>\n<p><b>"
        + Escaped(location) + "</b></p>\n<p>" + Escaped(reason) + ".</p>\n</body></html>\n";
    return MemoryResource::Holding(page, "text/html");
}

std::string WhyNotAPage(Resource* res, const Url* url)
{
    if (!res)
        return "Nothing arrived";
    // A download is saved (or says why not) whatever its size.
    if (res->downloadId != 0)
        return "";
    const Protocol* p = url ? url->GetProtocol() : nullptr;
    const char* file = res->CachedFile();
    // Comes before the size test, so that a local file with content is still checked for its type
    // and read permission.
    if (p && p->id == kProtocolFile && file)
        return LocalFileWords(file, res->size);
    // Any body counts as a page: a 404 with text is shown as sent, an empty one gets the words
    // below.
    if (res->size != 0)
        return "";
    if (res->status >= 400)
        return StatusWords(res->status) + " and sent no page";
    if (res->status >= 300 && res->status < 400)
        return StatusWords(res->status) + " but named no new location";
    return p && p->hasHost ? "The server sent an empty page" : "The document is empty";
}

std::string WhyNothingCame(const Url* url)
{
    const Protocol* p = url ? url->GetProtocol() : nullptr;
    // A null url also ends here and reads "such locations".
    if (!p || !p->getter)
        return std::string("This browser cannot fetch ") + (url && url->Scheme()[0] ? url->Scheme() : "such")
            + " locations";
    if (p->hasHost && !Pref::Default.Online())
        return "The browser is offline";
    return "The download failed";
}
