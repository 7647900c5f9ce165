#pragma once

// What the frame shows for a location that holds a picture (an image/* page,
// a local picture file, a data: picture): a small HTML page holding that
// picture alone, drawn like any other page.

#include "Engine/Forward.h"

// Whether res holds a picture: its type, or a local file's platform type,
// is image/*.
bool IsPicture(Resource* res);

// A new resource (no reference taken yet) holding the page that shows the
// picture at location.
Resource* MakePicturePage(const char* location);
