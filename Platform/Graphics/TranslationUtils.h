#pragma once

// Decoding of image files and streams (PNG, JPEG, GIF, BMP and whatever else
// Qt's image readers know). Hostile input is bounded: an image whose declared
// size exceeds kMaxImagePixels, or that cannot be decoded, gives null; a
// truncated image gives what could be decoded, or null.

#include "Platform/Graphics/Bitmap.h"

class BPositionIO;

class BTranslationUtils {
public:
    static constexpr int64 kMaxImagePixels = 40LL * 1000 * 1000;
    static constexpr int32 kMaxImageSide = 20000;
    // Whether an image of width by height pixels is within both limits.
    static constexpr bool SizeAllowed(double width, double height)
    {
        return width <= kMaxImageSide && height <= kMaxImageSide
            && width * height <= double(kMaxImagePixels);
    }

    static BBitmap* GetBitmapFile(const char* path);
    static BBitmap* GetBitmap(BPositionIO* stream);
};
