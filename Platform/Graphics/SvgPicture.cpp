/*
 * Recognises SVG data, works out its pixel size and draws it into a new bitmap. RootOffset scans
 * the first bytes by hand, and IsSvg, ReadRoot and through it Size and Render all depend on its
 * answer. ReadRoot then lets an XML reader fetch the root's attributes and settles the size from
 * them. Render checks the limits, the need for fonts and the caller's admission before it
 * allocates any pixels.
 */
#include "Platform/Graphics/SvgPicture.h"

#include "Platform/Core/Diag.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QStringView>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// A length as an SVG root element states it, in pixels; below 0 when it
// states none (empty, a percentage, a unit unknown here).
double Pixels(QStringView text)
{
    text = text.trimmed();
    static const struct {
        const char* unit;
        double pixels;
    } kUnits[] = {{"px", 1}, {"pt", 4.0 / 3}, {"pc", 16}, {"in", 96}, {"cm", 96 / 2.54}, {"mm", 9.6 / 2.54},
        {"em", 16}, {"ex", 8}};
    double scale = 1;
    for (const auto& u : kUnits) {
        if (text.endsWith(QLatin1String(u.unit), Qt::CaseInsensitive)) {
            scale = u.pixels;
            // Each unit in the table has two letters, so one chop fits them all. "12pt" leaves
            // "12" and gives 12 * 4 / 3 = 16 pixels.
            text.chop(2);
            break;
        }
    }
    bool ok = false;
    double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        return -1;
    return value * scale;
}

// The viewBox's width and height; false when it states none.
bool ViewBox(QStringView text, double* width, double* height)
{
    QString s = text.toString();
    // Commas and runs of spaces both separate the numbers: "0,0, 24 24" splits into four parts, of
    // which the last two are the size.
    s.replace(QLatin1Char(','), QLatin1Char(' '));
    const QStringList parts = s.simplified().split(QLatin1Char(' '));
    if (parts.size() != 4)
        return false;
    bool okW = false, okH = false;
    *width = parts[2].toDouble(&okW);
    *height = parts[3].toDouble(&okH);
    // Both sides must be above zero, since ReadRoot divides by them.
    return okW && okH && std::isfinite(*width) && std::isfinite(*height) && *width > 0 && *height > 0;
}

int32 Round(double v)
{
    // Sizes past the limits are refused later; they must not overflow here.
    if (v > 1e9)
        return int32(1e9);
    // The lower bound keeps a tiny picture drawable: 0.3 rounds to 0 and becomes 1.
    return std::max<int32>(1, int32(std::lround(v)));
}

}   // namespace

bool SvgPicture::IsSvg(const void* data, size_t length) { return RootOffset(data, length) >= 0; }

// Steps over a byte order mark, white space, the XML declaration, comments and a DOCTYPE until
// another tag begins. Other leading content, or a construct that does not close within the first
// kSniffLength bytes, gives -1.
long SvgPicture::RootOffset(const void* data, size_t length)
{
    if (data == nullptr)
        return -1;
    const char* s = static_cast<const char*>(data);
    size_t n = std::min(length, kSniffLength);
    size_t i = 0;
    if (n >= 3 && std::memcmp(s, "\xEF\xBB\xBF", 3) == 0)
        i = 3;
    auto skipTo = [&](const char* end) {
        const char* found = static_cast<const char*>(memmem(s + i, n - i, end, std::strlen(end)));
        if (found == nullptr)
            return false;
        i = size_t(found - s) + std::strlen(end);
        return true;
    };
    for (;;) {
        while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
            i++;
        if (i >= n || s[i] != '<')
            return -1;
        if (n - i >= 5 && std::memcmp(s + i, "<?xml", 5) == 0) {
            if (!skipTo("?>"))
                return -1;
        } else if (n - i >= 4 && std::memcmp(s + i, "<!--", 4) == 0) {
            if (!skipTo("-->"))
                return -1;
        } else if (n - i >= 9 && std::memcmp(s + i, "<!DOCTYPE", 9) == 0) {
            // An internal subset in brackets may hold ">".
            const char* bracket = static_cast<const char*>(std::memchr(s + i, '[', n - i));
            const char* close = static_cast<const char*>(std::memchr(s + i, '>', n - i));
            // In <!DOCTYPE svg [<!ENTITY a "b">]> the first ">" is inside the brackets, so the
            // scan passes "]" before it looks for the closing one. A bracket after the first ">"
            // belongs to later content and is left alone.
            if (bracket != nullptr && close != nullptr && bracket < close && !skipTo("]"))
                return -1;
            if (!skipTo(">"))
                return -1;
        } else {
            // Five bytes are required because the one after "<svg" is read below. It must end the
            // name, so "<svgx" and "<svg:svg" are not taken for a root.
            if (n - i < 5 || std::memcmp(s + i, "<svg", 4) != 0)
                return -1;
            char after = s[i + 4];
            bool svg = after == ' ' || after == '\t' || after == '\n' || after == '\r' || after == '>' || after == '/';
            return svg ? long(i) : -1;
        }
    }
}

namespace {

// What the root element states.
struct Root {
    int32 width = 0;
    int32 height = 0;
    bool hasViewBox = false;
    bool hasFontSize = false;
};

bool ReadRoot(const void* data, size_t length, Root* root)
{
    if (!SvgPicture::IsSvg(data, length))
        return false;
    // The array refers to the caller's bytes without copying them, so data must stay valid while
    // the reader is in use.
    QXmlStreamReader reader(QByteArray::fromRawData(static_cast<const char*>(data), qsizetype(length)));
    // Prefixes such as xlink: are often left undeclared; only names count.
    reader.setNamespaceProcessing(false);
    // Skips what precedes the root. atEnd is also true after a parse error, so malformed data ends
    // the loop and fails the test below.
    while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) {
    }
    if (reader.tokenType() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("svg"))
        return false;
    const QXmlStreamAttributes attrs = reader.attributes();
    double w = Pixels(attrs.value(QLatin1String("width")));
    double h = Pixels(attrs.value(QLatin1String("height")));
    double boxW = 0, boxH = 0;
    bool box = ViewBox(attrs.value(QLatin1String("viewBox")), &boxW, &boxH);
    if (w < 0 && h < 0 && box) {
        w = boxW;
        h = boxH;
    } else if (w < 0 && h >= 0) {
        w = box ? h * boxW / boxH : SvgPicture::kDefaultWidth;
    } else if (h < 0 && w >= 0) {
        // With width 200 and a viewBox of 100 by 50, the height becomes 200 * 50 / 100 = 100.
        h = box ? w * boxH / boxW : SvgPicture::kDefaultHeight;
    } else if (w < 0 && h < 0) {
        w = SvgPicture::kDefaultWidth;
        h = SvgPicture::kDefaultHeight;
    }
    root->width = Round(w);
    root->height = Round(h);
    root->hasViewBox = box;
    root->hasFontSize = attrs.hasAttribute(QLatin1String("font-size"));
    return true;
}

}   // namespace

// Leaves width and height untouched when it returns false.
bool SvgPicture::Size(const void* data, size_t length, int32* width, int32* height)
{
    Root root;
    if (!ReadRoot(data, length, &root))
        return false;
    *width = root.width;
    *height = root.height;
    return true;
}

BBitmap* SvgPicture::Render(const void* data, size_t length, const BTranslationUtils::Admission& admit,
    BTranslationUtils::Outcome* outcome)
{
    BTranslationUtils::Outcome ignored;
    if (outcome == nullptr)
        outcome = &ignored;
    *outcome = BTranslationUtils::Outcome::kUndecodable;
    Root root;
    if (data == nullptr || length > size_t(BTranslationUtils::kMaxEncodedSize) || !ReadRoot(data, length, &root))
        return nullptr;
    const int32 width = root.width;
    const int32 height = root.height;
    if (!BTranslationUtils::SizeAllowed(width, height)) {
        DiagErr("image svg: size %dx%d is too large\n", int(width), int(height));
        return nullptr;
    }
    // Text needs the fonts, which only a GUI application has.
    QCoreApplication* app = QCoreApplication::instance();
    // The search covers the raw bytes, so a name that merely starts with "text", such as textPath,
    // counts too.
    if ((app == nullptr || !app->inherits("QGuiApplication")) && memmem(data, length, "<text", 5) != nullptr) {
        DiagErr("image svg: text cannot be drawn without a GUI application\n");
        return nullptr;
    }
    QByteArray bytes = QByteArray::fromRawData(static_cast<const char*>(data), qsizetype(length));
    if (!root.hasFontSize) {
        // SVG text starts at 16 pixels, as in a browser; the renderer's own
        // start is much smaller. Said on the root, it yields to what the
        // picture says anywhere.
        bytes = QByteArray(static_cast<const char*>(data), qsizetype(length));
        // The offset cannot be -1 here, as ReadRoot has succeeded. Adding 4 lands just past
        // "<svg", and the leading space separates the new attribute. It is added only when the
        // root has no font-size, since XML forbids repeating an attribute.
        bytes.insert(qsizetype(RootOffset(data, length) + 4), " font-size=\"16\"");
    }
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid())
        return nullptr;
    // Without a viewBox the picture's units are its pixels (the renderer
    // would stretch what it draws over the whole box).
    if (!root.hasViewBox)
        renderer.setViewBox(QRectF(0, 0, width, height));
    // Asked once the renderer has accepted the data and before the pixels are allocated, so a
    // caller is not charged for a picture that cannot be parsed.
    if (admit && !admit(width, height)) {
        *outcome = BTranslationUtils::Outcome::kRefused;
        return nullptr;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return nullptr;
    // A new QImage holds uninitialised pixels; whatever the picture leaves undrawn must be
    // transparent.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is moved into the bitmap, as a painter
        // must not outlive its device.
        QPainter painter(&image);
        renderer.render(&painter);
    }
    auto bitmap = std::make_unique<BBitmap>(std::move(image));
    if (!bitmap->IsValid())
        return nullptr;
    *outcome = BTranslationUtils::Outcome::kDecoded;
    // The caller owns the returned bitmap.
    return bitmap.release();
}
