#pragma once

// The bytes of a page as they were received, and its source as text: the
// bytes read in the encoding the page was shown in (DocEncoding decides
// the byte-order mark and the checks as for the page itself).
//
// Thread: the window's (the resource is opened and closed here).

#include "Platform/Core/SupportDefs.h"

#include <string>

class Resource;

// False (with one line on standard error) when the resource cannot be read.
bool PageBytes(Resource* resource, std::string* bytes);
bool PageSourceText(Resource* resource, uint32 encoding, std::string* utf8);
