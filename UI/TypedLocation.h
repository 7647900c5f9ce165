#pragma once

// What a text typed into the location field asks for. A typed location is
// absolute, never resolved against the page shown:
//   "http://h/x", "file:///x", "mailto:a@b"   kept (it names its scheme)
//   "/doc/x.html", "~/x.html"                  a local file
//   "127.0.0.1:8080/x.html", "example.org"     a host and path for http
//   "localhost", "intranet:8080"               a known host, or one with a port
// Anything else is words to search for: text with a blank (unless it starts
// with a scheme and "//"), or one word whose host part has no dot and is
// not a known host ("localhost" or a name of /etc/hosts).

#include <string>

struct TypedText {
    enum Kind { kNothing, kLocation, kWords };
    Kind kind = kNothing;
    std::string text;   // the absolute location, or the words without outer blanks
};

TypedText ReadTyped(const std::string& typed);

// The location typed text names when it is one (words become "http://" and
// the words, as the design's location field did); empty for blank text.
std::string TypedLocation(const std::string& text);

// Whether text starts with a scheme and its colon ("http:", "mailto:"): a
// letter, then letters, digits, "+", "-" or "."; "host:8080" (a port after
// the colon) is no scheme.
bool HasScheme(const std::string& text);

// True for "localhost" and the names /etc/hosts lists (hostsFile in tests),
// compared without case.
bool IsKnownHost(const std::string& name, const char* hostsFile = "/etc/hosts");

// The search page with the words in place of each "%s" (after its end when
// it has none), encoded as a form field: letters, digits and "-._~" stay,
// a blank becomes "+", any other byte "%XX".
std::string SearchLocation(const std::string& page, const std::string& words);
