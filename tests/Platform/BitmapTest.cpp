/*
 * Checks how bitmaps are built, archived and decoded from files and streams. Pictures with known
 * corner colours are made in memory, sent through a constructor, an archive or an encoder, and
 * read back with PixelAt. The rejecting half feeds bad bounds, spoilt archives and broken image
 * data, and expects an invalid bitmap or a null pointer. Refusals by size are also told apart by
 * the text on stderr, so the capture must enclose the decoding call. Temporary folders are removed
 * through a scoped guard when a test ends.
 */
#include "Platform/Graphics/Bitmap.h"

#include "Platform/Core/DataIO.h"
#include "Platform/Core/Message.h"
#include "Platform/Graphics/TranslationUtils.h"
#include "tests/Support/TestPaths.h"
#include "tests/Support/TestPictures.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

namespace {

// The tests rely on the corners: red top left, blue top right, green bottom left and white bottom
// right. Different colours in each corner expose a flipped or mirrored picture.
QImage Pattern(int width = 8, int height = 6) { return QuadrantPicture(width, height); }

std::string Encode(const QImage& image, const char* format, int quality = -1)
{
    std::string bytes = EncodePicture(image, format, quality);
    // A failed encoding, such as from a format with no plugin, is reported here by format name
    // instead of surfacing later as a puzzling decode failure.
    EXPECT_FALSE(bytes.empty()) << format;
    return bytes;
}

// Compares the four bytes of a pixel one by one. With tolerance 2, 0x80FF0000 and 0x7FFE0000 match
// because two channels differ by 1, although the whole numbers lie far apart.
bool Near(uint32 a, uint32 b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    }
    return true;
}

}   // namespace

TEST(BitmapTest, BoundsDecideValidity)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Edges are inclusive, so (0, 0, 0, 0) is a single pixel and a right edge of -1 means no width
    // at all. The 1e30 and NaN rows must be turned away before a conversion to int, which is
    // undefined for such values.
    struct Row {
        BRect bounds;
        bool valid;
    } rows[] = {
        {BRect(0, 0, 9, 4), true},
        {BRect(0, 0, 0, 0), true},
        {BRect(), false},
        {BRect(0, 0, -1, 10), false},
        {BRect(0, 0, 100000, 10), false},
        {BRect(0, 0, 19999, 19999), false},   // 400 million pixels
        {BRect(0, 0, 1e30f, 1e30f), false},
        {BRect(0, 0, nan, 5), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.bounds.right << "x" << row.bounds.bottom);
        BBitmap bitmap(row.bounds, B_RGBA32);
        EXPECT_EQ(bitmap.IsValid(), row.valid);
        // An invalid bitmap is consistently empty: no pixels, no length and no usable bounds, so
        // callers that skip IsValid find nothing to walk over.
        if (!row.valid) {
            EXPECT_EQ(bitmap.Bits(), nullptr);
            EXPECT_EQ(bitmap.BitsLength(), 0);
            EXPECT_FALSE(bitmap.Bounds().IsValid());
        }
    }
    BBitmap bitmap(BRect(0, 0, 9, 4), B_RGB32);
    EXPECT_EQ(bitmap.Bounds(), BRect(0, 0, 9, 4));
    // Ten pixels of four bytes make 40 bytes a row, and five rows make 200.
    EXPECT_EQ(bitmap.BytesPerRow(), 40);
    EXPECT_EQ(bitmap.BitsLength(), 200);
    EXPECT_EQ(bitmap.ColorSpace(), B_RGB32);
    EXPECT_EQ(bitmap.PixelAt(0, 0), 0u);   // starts transparent
    // Column 10 is one past the last column, 9. Reads outside the picture answer 0 and do not
    // touch memory beyond it.
    EXPECT_EQ(bitmap.PixelAt(10, 0), 0u);
    EXPECT_EQ(bitmap.PixelAt(-1, 0), 0u);
}

TEST(BitmapTest, FromImageAndPixels)
{
    BBitmap bitmap(Pattern());
    ASSERT_TRUE(bitmap.IsValid());
    EXPECT_EQ(bitmap.Bounds(), BRect(0, 0, 7, 5));
    // Pixels are kept premultiplied whatever format the image had, while PixelAt hands out plain
    // colours. Code that uses Image or Bits directly has to allow for this.
    EXPECT_EQ(bitmap.Image()->format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(bitmap.PixelAt(0, 0), 0xFFFF0000u);
    EXPECT_EQ(bitmap.PixelAt(7, 0), 0xFF0000FFu);
    EXPECT_EQ(bitmap.PixelAt(0, 5), 0xFF00FF00u);
    EXPECT_EQ(bitmap.PixelAt(7, 5), 0xFFFFFFFFu);
    EXPECT_EQ(bitmap.PixelAt(8, 5), 0u);

    QImage translucent(1, 1, QImage::Format_ARGB32);
    // Half-transparent red is stored with its red scaled to about 0x80, and PixelAt has to scale
    // it back to 0xFF. Rounding on both ways explains the tolerance of 2; returning the stored
    // value would miss by 127.
    translucent.setPixel(0, 0, 0x80FF0000);
    BBitmap half(translucent);
    EXPECT_TRUE(Near(half.PixelAt(0, 0), 0x80FF0000, 2));   // not premultiplied

    EXPECT_FALSE(BBitmap(QImage()).IsValid());
}

TEST(BitmapTest, ArchiveRoundTripAndRejects)
{
    BBitmap bitmap(Pattern());
    BMessage archive;
    ASSERT_EQ(bitmap.Archive(&archive), B_OK);
    EXPECT_EQ(bitmap.Archive(nullptr), B_BAD_VALUE);

    // Through the byte format too, as a toolbar replicant travels.
    std::vector<char> flat(static_cast<size_t>(archive.FlattenedSize()));
    ASSERT_EQ(archive.Flatten(flat.data(), ssize_t(flat.size())), B_OK);
    BMessage back;
    ASSERT_EQ(back.Unflatten(flat.data(), ssize_t(flat.size())), B_OK);
    // Instantiate hands over a new bitmap that the caller must delete, hence the unique_ptr.
    std::unique_ptr<BBitmap> restored(BBitmap::Instantiate(&back));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->Bounds(), bitmap.Bounds());
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(restored->PixelAt(x, y), bitmap.PixelAt(x, y));

    // Each row breaks one field of an archive that is otherwise good. The 8 x 6 picture holds 192
    // bytes at four a pixel; a frame to (8, 5) would need 216 and one to (6, 5) only 168. Both are
    // refused, so the data must fit the frame exactly.
    struct Row {
        const char* what;
        void (*spoil)(BMessage*);
    } rows[] = {
        {"no frame", [](BMessage* m) { m->RemoveName("_frame"); }},
        {"no data", [](BMessage* m) { m->RemoveName("_data"); }},
        {"no colour space", [](BMessage* m) { m->RemoveName("_cspace"); }},
        {"unknown colour space", [](BMessage* m) { m->ReplaceInt32("_cspace", 12345); }},
        {"frame larger than data", [](BMessage* m) { m->ReplaceRect("_frame", BRect(0, 0, 8, 5)); }},
        {"frame smaller than data", [](BMessage* m) { m->ReplaceRect("_frame", BRect(0, 0, 6, 5)); }},
        {"huge frame", [](BMessage* m) { m->ReplaceRect("_frame", BRect(0, 0, 1e9f, 1e9f)); }},
        {"data cut", [](BMessage* m) { m->ReplaceData("_data", B_RAW_TYPE, 0, "abcd", 4); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh copy for each row keeps one row's damage out of the next.
        BMessage spoilt(archive);
        row.spoil(&spoilt);
        EXPECT_EQ(BBitmap::Instantiate(&spoilt), nullptr);
    }
    EXPECT_EQ(BBitmap::Instantiate(nullptr), nullptr);
}

TEST(TranslationUtilsTest, DecodesCommonFormats)
{
    std::string dir = MakeTempDir("velnor-images");
    ASSERT_FALSE(dir.empty());
    ScopedRemove cleanup{dir};
    // The tolerance is 0 where the format keeps pixels exactly, and larger for the JPEG and WEBP
    // rows.
    struct Row {
        const char* name;
        std::string bytes;
        int width, height;
        int tolerance;   // per channel; JPEG is lossy
    } rows[] = {
        {"pattern.png", Encode(Pattern(), "PNG"), 8, 6, 0},
        {"pattern.bmp", Encode(Pattern(), "BMP"), 8, 6, 0},
        {"pattern.jpg", Encode(Pattern(32, 32), "JPEG", 100), 32, 32, 40},
        {"red.gif", kRedGif, 1, 1, 0},
        {"pattern.ico", Encode(Pattern(16, 16), "ICO"), 16, 16, 0},
        // Through the image-format plugins the setup installs.
        {"pattern.webp", Encode(Pattern(), "WEBP", 100), 8, 6, 8},
        {"pattern.tif", Encode(Pattern(), "TIFF"), 8, 6, 0},
        // Named wrongly: the content decides.
        {"really-a-png.jpg", Encode(Pattern(), "PNG"), 8, 6, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = WriteTestFile(dir, row.name, row.bytes);
        // The same bytes go in by path and by stream. The stream has no name, so it can only be
        // recognised by content.
        std::unique_ptr<BBitmap> fromFile(BTranslationUtils::GetBitmapFile(path.c_str()));
        BMemoryIO stream(row.bytes.data(), row.bytes.size());
        std::unique_ptr<BBitmap> fromStream(BTranslationUtils::GetBitmap(&stream));
        // Both pointers stay owned by the unique_ptrs above. The null check is an ASSERT because
        // the lines below dereference the pointer.
        for (BBitmap* bitmap : {fromFile.get(), fromStream.get()}) {
            ASSERT_NE(bitmap, nullptr);
            EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, float(row.width - 1), float(row.height - 1)));
            // Every row's picture starts with a red pixel, including the single-pixel GIF, so one
            // expected value serves them all.
            EXPECT_TRUE(Near(bitmap->PixelAt(0, 0), 0xFFFF0000, row.tolerance))
                << std::hex << bitmap->PixelAt(0, 0);
        }
    }
}

TEST(TranslationUtilsTest, HostileAndBrokenInput)
{
    std::string dir = MakeTempDir("velnor-images");
    ASSERT_FALSE(dir.empty());
    ScopedRemove cleanup{dir};

    // A header that declares 100000 x 100000 pixels is refused before decoding.
    std::string huge = PngHeaderOnly(100000, 100000);
    // Its name carries a terminal escape, which the line shows escaped.
    std::string hugePath = WriteTestFile(dir, "huge\x1b[2J.png", huge);
    testing::internal::CaptureStderr();
    EXPECT_EQ(BTranslationUtils::GetBitmapFile(hugePath.c_str()), nullptr);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("declared size 100000x100000 is too large"), std::string::npos) << said;
    // The doubled backslash looks for the four visible characters \x1b, not for the escape byte.
    EXPECT_NE(said.find("huge\\x1b[2J.png"), std::string::npos) << said;
    // Finding the escaped form is not enough: the raw byte must be absent from the whole output
    // too.
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
    BMemoryIO hugeStream(huge.data(), huge.size());
    EXPECT_EQ(BTranslationUtils::GetBitmap(&hugeStream), nullptr);
    // Within the side limit but beyond the pixel budget.
    std::string wide = PngHeaderOnly(20000, 20000);
    BMemoryIO wideStream(wide.data(), wide.size());
    testing::internal::CaptureStderr();
    EXPECT_EQ(BTranslationUtils::GetBitmap(&wideStream), nullptr);
    said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("declared size 20000x20000 is too large"), std::string::npos) << said;
    // The same header with a sane size is read (and its data found wanting).
    std::string sane = PngHeaderOnly(10, 10);
    BMemoryIO saneStream(sane.data(), sane.size());
    testing::internal::CaptureStderr();
    // Nothing is asked of the result here. Only the missing size message matters, as it shows that
    // the refusals above depend on the declared size and not on the shortened file.
    std::unique_ptr<BBitmap> saneBitmap(BTranslationUtils::GetBitmap(&saneStream));
    said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("too large"), std::string::npos) << said;

    // A truncated PNG gives null or a picture of the declared size, never a crash.
    QImage noise(64, 64, QImage::Format_ARGB32);
    // Scrambled colours compress badly, which leaves plenty of pixel data to cut into. The product
    // is unsigned and wraps, and the shift by 8 leaves 24 bits, so the alpha byte stays 0xFF.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            noise.setPixel(x, y, 0xFF000000u | uint32((x * 7919 + y * 104729) * 2654435761u >> 8));
    std::string full = Encode(noise, "PNG");
    // The cuts leave the 8-byte signature, then the header chunk (33 bytes with the signature) and
    // 7 bytes more, then half the file. The last one drops the 12-byte end chunk and one byte
    // before it.
    for (size_t length : {size_t(8), size_t(40), full.size() / 2, full.size() - 13}) {
        SCOPED_TRACE(length);
        std::string cut = full.substr(0, length);
        BMemoryIO stream(cut.data(), cut.size());
        std::unique_ptr<BBitmap> bitmap(BTranslationUtils::GetBitmap(&stream));
        // A decoder may keep the rows it managed to read, so both outcomes pass, but a partial
        // picture must have the full 64 x 64 bounds.
        if (bitmap) {
            EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 63, 63));
        }
    }

    struct Row {
        const char* what;
        std::string bytes;
    } rows[] = {
        {"empty", ""},
        {"text", "<html>not an image</html>"},
        {"png signature only", std::string("\x89PNG\r\n\x1a\n", 8)},
        {"gif header only", "GIF89a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        BMemoryIO stream(row.bytes.data(), row.bytes.size());
        EXPECT_EQ(BTranslationUtils::GetBitmap(&stream), nullptr);
    }
    EXPECT_EQ(BTranslationUtils::GetBitmapFile((dir + "/missing.png").c_str()), nullptr);
    EXPECT_EQ(BTranslationUtils::GetBitmapFile(dir.c_str()), nullptr);   // a folder
    EXPECT_EQ(BTranslationUtils::GetBitmapFile(nullptr), nullptr);
    EXPECT_EQ(BTranslationUtils::GetBitmap(nullptr), nullptr);
}
