#pragma once

// What the frame shows when a location cannot be loaded: a small HTML page
// drawn like any other, naming the location and saying why in words; and
// the judgement of what counts as no page at all.

#include "Engine/Forward.h"

#include <string>

// A new resource (no reference taken yet) holding the page for location
// and reason; null when there is no memory for it.
Resource* MakeFailurePage(const char* location, const char* reason);

// Why res is no page to show, in words; empty when it is one. An empty
// resource is no page (the words say what the server answered, or what the
// local file is), nor is a local file that cannot be read.
std::string WhyNotAPage(Resource* res, const Url* url);

// Why nothing came for url when its download ended without saying why.
std::string WhyNothingCame(const Url* url);
