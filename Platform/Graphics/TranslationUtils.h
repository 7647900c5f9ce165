#pragma once

// Decoding of image files and streams (PNG, JPEG, GIF, BMP, ICO, and WebP
// and TIFF where Qt's image-format plugins are installed; SVG, told by its
// first bytes, is drawn by SvgPicture). Hostile input is
// bounded: an image whose declared size exceeds kMaxImagePixels, or that
// cannot be decoded, gives null; a truncated image gives what could be
// decoded, or null. Safe to call from several threads at once.

#include "Platform/Graphics/Bitmap.h"

#include <cstddef>
#include <functional>

class BPositionIO;

class BTranslationUtils {
public:
    static constexpr int64 kMaxImagePixels = 40LL * 1000 * 1000;
    static constexpr int32 kMaxImageSide = 20000;
    // An encoded picture larger than this is not read into memory.
    static constexpr int64 kMaxEncodedSize = 64LL * 1024 * 1024;
    // Whether an image of width by height pixels is within both limits.
    static constexpr bool SizeAllowed(double width, double height)
    {
        return width <= kMaxImageSide && height <= kMaxImageSide
            && width * height <= double(kMaxImagePixels);
    }

    // Asked once per picture, before its pixels are allocated, with the size
    // its header declares (or, when it declares none, with the size decoded);
    // false refuses the picture. Lets a caller hold pictures to a budget.
    using Admission = std::function<bool(int32 width, int32 height)>;
    enum class Outcome { kDecoded, kUndecodable, kRefused };

    static BBitmap* GetBitmapFile(const char* path);
    static BBitmap* GetBitmap(BPositionIO* stream);
    // The same with an admission test; outcome (may be null) says why a
    // null result is null.
    static BBitmap* GetBitmapFile(const char* path, const Admission& admit, Outcome* outcome);
    static BBitmap* GetBitmap(const void* data, size_t length, const Admission& admit, Outcome* outcome);
};
