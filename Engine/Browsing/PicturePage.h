#pragma once

// What the frame shows for a location that holds a picture (an image/* page,
// a local picture file, a data: picture): a small HTML page holding that
// picture alone on a dark background, which the frame marks as such
// (Document::pictureAlone) so that the picture is centred and fitted to
// the view.

#include "Engine/Forward.h"

// The background of a picture shown alone.
constexpr const char* kPictureBackground = "#202020";

// A new resource (no reference taken yet) holding the page that shows the
// picture at location; null when there is no memory for it.
Resource* MakePicturePage(const char* location);
