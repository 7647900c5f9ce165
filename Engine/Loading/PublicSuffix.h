#pragma once

// Public suffixes ("com", "co.uk", "github.io") from the list built into
// libpsl: no site may set a cookie for one, since every site under it would
// receive it.
//
// Threads: any (the built-in list is read-only).

#include <string>

// Whether domain (lower case, no leading ".") is a public suffix by an
// explicit rule of the list; a name the list does not know ("localhost",
// "intranet") is not one.
bool IsPublicSuffix(const std::string& domain);

// The registrable domain of host ("www.example.co.uk" gives
// "example.co.uk"): what a person calls the site. A host the list gives
// none for (an IP address, "localhost", a public suffix) is its own site.
std::string SiteOf(const std::string& host);
