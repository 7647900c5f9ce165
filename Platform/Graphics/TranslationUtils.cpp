#include "Platform/Graphics/TranslationUtils.h"

#include "Platform/Core/DataIO.h"
#include "Platform/Core/Diag.h"
#include "Platform/Graphics/SvgPicture.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

void LimitAllocations()
{
    static std::once_flag once;
    // 40,000,000 pixels of 4 bytes are 160,000,000 bytes, which the division cuts to 152 MiB; the
    // added 1 gives 153, so a picture right at the pixel limit still fits. The limit is
    // process-wide, so setting it once is enough.
    std::call_once(once, [] {
        // Qt's own guard against decoders asking for huge buffers, in MiB.
        QImageReader::setAllocationLimit(int(BTranslationUtils::kMaxImagePixels * 4 / (1024 * 1024)) + 1);
    });
}

bool TooLarge(QSize size)
{
    // The sizes are multiplied as doubles, so the product cannot overflow an int: 20000 by 2000
    // just passes, 20000 by 2001 does not.
    return !BTranslationUtils::SizeAllowed(size.width(), size.height());
}

using Outcome = BTranslationUtils::Outcome;

// PNG is decoded by Qt's built-in handler whatever plugins there are; no
// plugin claims its signature.
bool IsPng(const void* data, size_t length)
{
    static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return length >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

// A PNG goes straight to the built-in handler, which spares loading every
// image plugin to ask each whether it knows the bytes; anything else is
// recognised from its content.
BBitmap* Decode(QImageReader& reader, bool png, const char* what, const BTranslationUtils::Admission& admit,
    Outcome* outcome)
{
    Outcome ignored;
    if (outcome == nullptr)
        outcome = &ignored;
    *outcome = Outcome::kUndecodable;
    LimitAllocations();
    if (png) {
        reader.setFormat("png");
        reader.setAutoDetectImageFormat(false);
    } else {
        reader.setDecideFormatFromContent(true);
    }
    // Refuse before decoding when the header already states an absurd size.
    QSize declared = reader.size();
    if (declared.isValid() && TooLarge(declared)) {
        DiagErr("image %s: declared size %dx%d is too large\n", what, declared.width(),
            declared.height());
        return nullptr;
    }
    bool admitted = false;
    if (admit && declared.isValid() && !declared.isEmpty()) {
        if (!admit(declared.width(), declared.height())) {
            *outcome = Outcome::kRefused;
            return nullptr;
        }
        admitted = true;
    }
    QImage image;
    // A truncated file may still give the part that was decoded.
    reader.read(&image);
    if (admit && !admitted && !image.isNull() && !admit(image.width(), image.height())) {
        *outcome = Outcome::kRefused;
        return nullptr;
    }
    // The bitmap refuses a null or oversized image itself.
    auto bitmap = std::make_unique<BBitmap>(std::move(image));
    if (!bitmap->IsValid())
        return nullptr;
    *outcome = Outcome::kDecoded;
    return bitmap.release();
}

}   // namespace

BBitmap* BTranslationUtils::GetBitmapFile(const char* path) { return GetBitmapFile(path, {}, nullptr); }

BBitmap* BTranslationUtils::GetBitmapFile(const char* path, const Admission& admit, Outcome* outcome)
{
    if (outcome != nullptr)
        *outcome = Outcome::kUndecodable;
    if (path == nullptr || path[0] == '\0')
        return nullptr;
    QString name = QString::fromLocal8Bit(path);
    QFileInfo info(name);
    if (!info.isFile() || info.size() > kMaxEncodedSize)
        return nullptr;
    // SVG goes to the SVG renderer, whatever image plugins there are.
    QFile file(name);
    bool png = false;
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray head = file.read(qint64(SvgPicture::kSniffLength));
        if (SvgPicture::IsSvg(head.constData(), size_t(head.size()))) {
            QByteArray bytes = head + file.readAll();
            return SvgPicture::Render(bytes.constData(), size_t(bytes.size()), admit, outcome);
        }
        png = IsPng(head.constData(), size_t(head.size()));
    }
    QImageReader reader(name);
    return Decode(reader, png, path, admit, outcome);
}

BBitmap* BTranslationUtils::GetBitmap(BPositionIO* stream)
{
    if (stream == nullptr)
        return nullptr;
    QByteArray bytes;
    char chunk[16384];
    for (;;) {
        ssize_t got = stream->Read(chunk, sizeof chunk);
        if (got < 0)
            return nullptr;
        if (got == 0)
            break;
        // Checked before appending, so the buffer never grows past the limit; exactly 64 MiB still
        // passes.
        if (bytes.size() + got > kMaxEncodedSize)
            return nullptr;
        bytes.append(chunk, qsizetype(got));
    }
    return GetBitmap(bytes.constData(), size_t(bytes.size()), {}, nullptr);
}

BBitmap* BTranslationUtils::GetBitmap(const void* data, size_t length, const Admission& admit, Outcome* outcome)
{
    if (outcome != nullptr)
        *outcome = Outcome::kUndecodable;
    if (data == nullptr || length > size_t(kMaxEncodedSize))
        return nullptr;
    if (SvgPicture::IsSvg(data, length))
        return SvgPicture::Render(data, length, admit, outcome);
    // The reader works on the caller's bytes in place.
    QByteArray bytes = QByteArray::fromRawData(static_cast<const char*>(data), qsizetype(length));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return nullptr;
    QImageReader reader(&buffer);
    return Decode(reader, IsPng(data, length), "stream", admit, outcome);
}
