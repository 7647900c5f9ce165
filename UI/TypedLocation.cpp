/*
 * Turns what a user typed into a location or into words to search for. ReadTyped tries the rules
 * in order: a local path, a text with a scheme, a single word that names a host, and last, search
 * words. TypedLocation uses the same first two rules but makes everything else an http location.
 * SearchLocation puts encoded words into a search page's address.
 */
#include "UI/TypedLocation.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string Trimmed(const std::string& typed)
{
    size_t first = typed.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    size_t last = typed.find_last_not_of(" \t\r\n");
    return typed.substr(first, last - first + 1);
}

// "/x", "~" and "~/x": a local file, as an absolute file:// location.
bool LocalFile(const std::string& text, std::string* location)
{
    // Reads the first character, so the text must not be empty; both callers return earlier when
    // it is.
    if (text[0] == '/') {
        *location = "file://" + text;
        return true;
    }
    if (text == "~" || text.compare(0, 2, "~/") == 0) {
        const char* home = std::getenv("HOME");
        if (home && home[0]) {
            *location = "file://" + std::string(home) + text.substr(1);
            return true;
        }
    }
    return false;
}

// One word without a scheme: the host before any port, path, query or
// fragment names a host when it has a dot, is bracketed (an IPv6 address),
// is known, or comes with a port.
bool NamesAHost(const std::string& word)
{
    size_t end = word.find_first_of(":/?#");
    std::string host = word.substr(0, end);
    if (host.empty() || host.find('.') != std::string::npos || host[0] == '[')
        return true;
    if (end != std::string::npos && word[end] == ':')
        return true;   // HasScheme said the colon starts a port
    return IsKnownHost(host);
}

}   // namespace

// Tells "mailto:x" (a scheme) from "localhost:8080/x" (a host and port). The part before the colon
// must start with a letter and hold only letters, digits, "+", "-" and "."; what follows the colon
// then decides.
bool HasScheme(const std::string& text)
{
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (size_t i = 1; i < colon; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    // "localhost:8080/x": digits up to the path or the end are a port.
    size_t end = text.find_first_of("/?#", colon + 1);
    if (end == std::string::npos)
        end = text.size();
    if (end == colon + 1)
        return true;
    for (size_t i = colon + 1; i < end; i++)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return true;
    return false;
}

bool IsKnownHost(const std::string& name, const char* hostsFile)
{
    if (name.empty())
        return false;
    if (strcasecmp(name.c_str(), "localhost") == 0)
        return true;
    std::ifstream hosts(hostsFile ? hostsFile : "");
    std::string line;
    while (std::getline(hosts, line)) {
        // Cuts a comment off; with no "#", find gives npos and the whole line stays.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string address;
        std::string alias;
        // The first word of a line is the address, which is not compared; the names follow it.
        words >> address;
        while (words >> alias)
            if (strcasecmp(alias.c_str(), name.c_str()) == 0)
                return true;
    }
    return false;
}

TypedText ReadTyped(const std::string& typed)
{
    TypedText r;
    std::string text = Trimmed(typed);
    if (text.empty())
        return r;
    r.kind = TypedText::kLocation;
    if (LocalFile(text, &r.text))
        return r;
    bool blank = text.find_first_of(" \t") != std::string::npos;
    bool scheme = HasScheme(text);
    if (scheme && (!blank || text.find("//") == text.find(':') + 1)) {
        r.text = text;
        return r;
    }
    if (!blank && !scheme && NamesAHost(text)) {
        r.text = "http://" + text;
        return r;
    }
    r.kind = TypedText::kWords;
    r.text = text;
    return r;
}

std::string TypedLocation(const std::string& typed)
{
    std::string text = Trimmed(typed);
    if (text.empty())
        return "";
    std::string location;
    if (LocalFile(text, &location))
        return location;
    if (HasScheme(text))
        return text;
    return "http://" + text;
}

// Encodes byte by byte, so a UTF-8 letter becomes one %XX per byte. "a b&c" becomes "a+b%26c": "&"
// is 0x26, whose halves index kHex as 2 and 6.
std::string SearchLocation(const std::string& page, const std::string& words)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : words) {
        // ASCII only: the C library's classes follow the locale.
        bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (alnum || c == '-' || c == '.' || c == '_' || c == '~')
            encoded += char(c);
        else if (c == ' ')
            encoded += '+';
        else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0xF];
        }
    }
    std::string out;
    size_t from = 0;
    bool placed = false;
    // Fills each "%s" in the page. The search goes on in page after the mark, not in the output,
    // so inserted words are never scanned.
    for (size_t at = page.find("%s"); at != std::string::npos; at = page.find("%s", from)) {
        out += page.substr(from, at - from) + encoded;
        from = at + 2;
        placed = true;
    }
    out += page.substr(from);
    // A page without "%s" gets the words at its end.
    return placed ? out : out + encoded;
}
