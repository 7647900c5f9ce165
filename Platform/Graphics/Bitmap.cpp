/*
 * Keeps a bitmap as a QImage that is always premultiplied 32-bit ARGB, whatever color space the
 * caller names; the space is merely recorded and archived. Constructors report failure by leaving
 * the image null, so callers must check IsValid, and the accessors return null, zero or an empty
 * rectangle in that case. Archive and Instantiate form a pair that copies the raw pixel bytes
 * through a BMessage.
 */
#include "Platform/Graphics/Bitmap.h"

#include "Platform/Core/Message.h"
#include "Platform/Graphics/TranslationUtils.h"

#include <QImage>

#include <cmath>
#include <cstring>

namespace {

// The pixel size of bounds, or false when the rectangle is invalid or larger
// than any image this program accepts.
bool PixelSize(BRect bounds, int32* width, int32* height)
{
    if (!std::isfinite(bounds.left) || !std::isfinite(bounds.top) || !std::isfinite(bounds.right)
        || !std::isfinite(bounds.bottom) || !bounds.IsValid())
        return false;
    // Both edges of a rectangle belong to it, hence the + 1: left 0 and right 9 make 10 pixels.
    double w = std::floor(double(bounds.right) - double(bounds.left)) + 1;
    double h = std::floor(double(bounds.bottom) - double(bounds.top)) + 1;
    // Tested while still double, because converting an out-of-range value to int32 is undefined.
    if (w < 1 || h < 1 || !BTranslationUtils::SizeAllowed(w, h))
        return false;
    *width = int32(w);
    *height = int32(h);
    return true;
}

bool AcceptableSize(const QImage& image)
{
    return !image.isNull() && BTranslationUtils::SizeAllowed(image.width(), image.height());
}

}   // namespace

BBitmap::BBitmap(BRect bounds, color_space colorSpace, bool) : space(colorSpace)
{
    int32 width, height;
    if (!PixelSize(bounds, &width, &height))
        return;
    auto made = std::make_unique<QImage>(width, height, QImage::Format_ARGB32_Premultiplied);
    if (made->isNull())
        return;   // out of memory
    // A new QImage has uninitialised pixels; zero makes them fully transparent.
    made->fill(0);
    image = std::move(made);
}

BBitmap::BBitmap(const QImage& source) : space(B_RGBA32)
{
    if (!AcceptableSize(source))
        return;
    auto made = std::make_unique<QImage>(source.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    if (made->isNull())
        return;
    image = std::move(made);
}

BBitmap::BBitmap(QImage&& source) : space(B_RGBA32)
{
    if (!AcceptableSize(source))
        return;
    // Moving the source lets Qt reuse its pixel buffer where the conversion allows, avoiding a
    // second copy of a large image.
    auto made = std::make_unique<QImage>(std::move(source).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    if (made->isNull())
        return;
    image = std::move(made);
}

BBitmap::~BBitmap() = default;

bool BBitmap::IsValid() const
{
    return image && !image->isNull();
}

BRect BBitmap::Bounds() const
{
    if (!IsValid())
        return BRect();
    // The inverse of the size calculation in PixelSize. The origin is always 0, 0, even when the
    // constructor was given an offset rectangle.
    return BRect(0, 0, float(image->width() - 1), float(image->height() - 1));
}

void* BBitmap::Bits()
{
    // bits() detaches the image first, so writing through the pointer cannot alter another QImage
    // that shares the data.
    return IsValid() ? image->bits() : nullptr;
}

const void* BBitmap::Bits() const
{
    return IsValid() ? image->constBits() : nullptr;
}

int32 BBitmap::BytesPerRow() const
{
    return IsValid() ? int32(image->bytesPerLine()) : 0;
}

int32 BBitmap::BitsLength() const
{
    return IsValid() ? int32(image->sizeInBytes()) : 0;
}

uint32 BBitmap::PixelAt(int32 x, int32 y) const
{
    if (!IsValid() || x < 0 || y < 0 || x >= image->width() || y >= image->height())
        return 0;
    const QRgb* row = reinterpret_cast<const QRgb*>(image->constScanLine(y));
    // Stored color channels are scaled by alpha; this returns them unscaled, as 0xAARRGGBB.
    // Outside the bitmap the result is 0, the same as a transparent pixel.
    return qUnpremultiply(row[x]);
}

status_t BBitmap::Archive(BMessage* into, bool) const
{
    if (into == nullptr)
        return B_BAD_VALUE;
    if (!IsValid())
        return B_NO_INIT;
    // Each field is added only if the previous one succeeded, so the first error is returned and
    // into may be left partly filled.
    status_t result = into->AddString("class", "BBitmap");
    if (result == B_OK)
        result = into->AddRect("_frame", Bounds());
    if (result == B_OK)
        result = into->AddInt32("_cspace", int32(space));
    if (result == B_OK)
        result = into->AddData("_data", B_RAW_TYPE, image->constBits(), ssize_t(image->sizeInBytes()));
    return result;
}

BBitmap* BBitmap::Instantiate(const BMessage* archive)
{
    if (archive == nullptr)
        return nullptr;
    BRect frame;
    int32 colorSpace = 0;
    const void* data = nullptr;
    ssize_t size = 0;
    if (archive->FindRect("_frame", &frame) != B_OK || archive->FindInt32("_cspace", &colorSpace) != B_OK
        || archive->FindData("_data", B_RAW_TYPE, &data, &size) != B_OK)
        return nullptr;
    // Checked before the cast, so that only these three values from a message become a
    // color_space.
    if (colorSpace != B_RGB32 && colorSpace != B_RGBA32 && colorSpace != B_RGBA32_BIG)
        return nullptr;
    auto bitmap = std::make_unique<BBitmap>(frame, color_space(colorSpace));
    // The data must fill the new bitmap exactly, or the copy below would overrun a buffer or leave
    // rows unset. A 10 by 10 frame needs 10 * 4 * 10 = 400 bytes.
    if (!bitmap->IsValid() || size != ssize_t(bitmap->BitsLength()))
        return nullptr;
    std::memcpy(bitmap->Bits(), data, size_t(size));
    // The caller owns the returned bitmap and must delete it.
    return bitmap.release();
}
