#pragma once

// BBitmap: an image in memory. Pixels are 32-bit, stored as Qt's
// premultiplied ARGB; the UI draws them through Image().

#include "Platform/Core/Geometry.h"
#include "Platform/Core/SupportDefs.h"

#include <memory>

class BMessage;
class QImage;

enum color_space { B_RGB32 = 0x0008, B_RGBA32 = 0x2008, B_RGBA32_BIG = 0x3008 };

class BBitmap {
public:
    // bounds from 0,0 to width-1,height-1. An invalid or too large rectangle
    // gives an invalid bitmap (IsValid false).
    BBitmap(BRect bounds, color_space space, bool acceptsViews = false);
    // Takes a copy of a decoded image.
    explicit BBitmap(const QImage& image);
    // Takes a decoded image over, converting it in place where it can.
    explicit BBitmap(QImage&& image);
    ~BBitmap();
    BBitmap(const BBitmap&) = delete;
    BBitmap& operator=(const BBitmap&) = delete;

    bool IsValid() const;
    BRect Bounds() const;          // 0, 0, width - 1, height - 1
    color_space ColorSpace() const { return space; }
    void* Bits();
    const void* Bits() const;
    int32 BytesPerRow() const;
    int32 BitsLength() const;
    // 0xAARRGGBB of one pixel (straight, not premultiplied); 0 outside the
    // bitmap.
    uint32 PixelAt(int32 x, int32 y) const;

    const QImage* Image() const { return image.get(); }
    QImage* Image() { return image.get(); }

    // Archiving into a message ("_frame" rect, "_cspace" int32, "_data" raw
    // bytes: the premultiplied pixels row by row) and back. Instantiate
    // returns null unless the data is exactly the size the frame needs.
    status_t Archive(BMessage* into, bool deep = true) const;
    static BBitmap* Instantiate(const BMessage* archive);

private:
    std::unique_ptr<QImage> image;
    color_space space;
};
