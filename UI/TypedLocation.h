#pragma once

// What a location typed into the location field names. A typed location is
// absolute, never resolved against the page shown:
//   "http://h/x", "file:///x", "mailto:a@b"   kept (it names its scheme)
//   "/doc/x.html", "~/x.html"                  a local file
//   "127.0.0.1:8080/x.html", "example.org"     a host and path for http

#include <string>

std::string TypedLocation(const std::string& text);

// Whether text starts with a scheme and its colon ("http:", "mailto:"): a
// letter, then letters, digits, "+", "-" or "."; "host:8080" (a port after
// the colon) is no scheme.
bool HasScheme(const std::string& text);
