/*
 * Turns typed text into an absolute location by trying a local path, then the home folder, then an
 * existing scheme, and taking http for the rest.
 */
#include "UI/TypedLocation.h"

#include <cctype>
#include <cstdlib>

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
    // One character that is not a digit rules out a port: "mailto:a@b" has a scheme,
    // "localhost:8080/x" has none.
    for (size_t i = colon + 1; i < end; i++)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return true;
    return false;
}

std::string TypedLocation(const std::string& typed)
{
    size_t first = typed.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    size_t last = typed.find_last_not_of(" \t\r\n");
    std::string text = typed.substr(first, last - first + 1);
    if (text[0] == '/')
        return "file://" + text;
    if (text == "~" || text.compare(0, 2, "~/") == 0) {
        const char* home = std::getenv("HOME");
        if (home && home[0])
            return "file://" + std::string(home) + text.substr(1);
    }
    if (HasScheme(text))
        return text;
    return "http://" + text;
}
