#include "UI/HTMLView.h"

#include "Engine/Base/Trace.h"
#include "Engine/Layout/PagePictures.h"
#include "Engine/Layout/Style.h"
#include "Engine/Loading/Url.h"
#include "Engine/Reader/DocFormater.h"
#include "Platform/Core/TextConversion.h"
#include "Platform/Graphics/Bitmap.h"
#include "Prefs/Window/FontFamilies.h"
#include "UI/DesktopOpening.h"
#include "UI/HtmlScroll.h"
#include "UI/StatusBarView.h"
#include "UI/ToolBarView.h"
#include "UI/UiCodes.h"
#include "UI/VNWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QMimeData>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Runs longer than this are measured and drawn piece by piece, and their
// widths are not kept: shaping a run of megabytes at once costs tens of
// bytes per character, and a table keyed by it would copy it.
constexpr size_t kPieceBytes = 4096;

// The end of the piece of text[from, length) that starts at from: at most
// kPieceBytes, cut before a UTF-8 continuation byte.
size_t PieceEnd(const char* text, size_t length, size_t from)
{
    size_t end = from + kPieceBytes;
    if (end >= length)
        return length;
    while (end > from + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        end--;
    return end;
}

// The bytes of text a trace line shows: all of it up to kTracedBytes, else
// that much cut back to the start of a character.
int TracedLength(const char* text)
{
    constexpr size_t kTracedBytes = 1024;
    size_t n = strnlen(text, kTracedBytes + 1);
    if (n <= kTracedBytes)
        return int(n);
    n = kTracedBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        n--;
    return int(n);
}

// Face bits of a style the font draws (italic, bold); the view draws the
// lines (underscore, strike-through) itself, over the width it is given.
void ApplyFace(QFont* font, int face)
{
    font->setItalic(face & kFaceItalic);
    font->setBold(face & kFaceBold);
}

// The page key of a key event and the modifiers held: the editing and
// moving keys by their code, the clipboard commands as the platform binds
// them (Ctrl+C, Ctrl+Insert, ...; a paste carries the clipboard's text),
// else the printable text the key types. False for any other key.
bool PageKeyOf(const QKeyEvent* event, PageKey* key, QByteArray* text, unsigned* modifiers)
{
    const Qt::KeyboardModifiers held = event->modifiers();
    *modifiers = (held & Qt::ShiftModifier ? kKeyShift : 0u) | (held & Qt::ControlModifier ? kKeyControl : 0u)
        | (held & Qt::AltModifier ? kKeyAlt : 0u);
    text->clear();
    if (event->matches(QKeySequence::SelectAll)) {
        *key = PageKey::kSelectAll;
        return true;
    }
    if (event->matches(QKeySequence::Copy)) {
        *key = PageKey::kCopy;
        return true;
    }
    if (event->matches(QKeySequence::Cut)) {
        *key = PageKey::kCut;
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        *key = PageKey::kPaste;
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            *text = clipboard->text().toUtf8();
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Backspace: *key = PageKey::kBackspace; return true;
    case Qt::Key_Delete: *key = PageKey::kDelete; return true;
    case Qt::Key_Left: *key = PageKey::kLeft; return true;
    case Qt::Key_Right: *key = PageKey::kRight; return true;
    case Qt::Key_Up: *key = PageKey::kUp; return true;
    case Qt::Key_Down: *key = PageKey::kDown; return true;
    case Qt::Key_Home: *key = PageKey::kHome; return true;
    case Qt::Key_End: *key = PageKey::kEnd; return true;
    case Qt::Key_PageUp: *key = PageKey::kPageUp; return true;
    case Qt::Key_PageDown: *key = PageKey::kPageDown; return true;
    case Qt::Key_Escape: *key = PageKey::kEscape; return true;
    case Qt::Key_F4:
        // Opens a drop-down list, as Alt+Down does.
        *key = PageKey::kDown;
        *modifiers |= kKeyAlt;
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: *key = PageKey::kReturn; return true;
    default: break;
    }
    if (held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString typed = event->text();
    if (typed.isEmpty())
        return false;
    for (QChar c : typed)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    *key = PageKey::kText;
    *text = typed.toUtf8();
    // Shift only made the capital: it is no selection key here.
    *modifiers &= ~unsigned(kKeyShift);
    return true;
}

}   // namespace

HTMLView::FontEntry::FontEntry(const QFont& f, const char* fam, int sz, int fc)
    : font(f), metrics(f), family(fam), size(sz), face(fc)
{
    height = metrics.ascent() + metrics.descent() + metrics.leading();
    space = metrics.horizontalAdvance(QLatin1Char(' '));
}

HTMLView::HTMLView(BLooper* l, int w, int h, QWidget* parent)
    : QWidget(parent), HTMLFrame(l, std::max(0, w - 2 * kPageMargin), std::max(0, h - 2 * kPageMargin))
{
    setObjectName("DrawArea");
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetSourceEncoding(uint32_t(Pref::Default.Encoding()));
}

HTMLView::~HTMLView() = default;

void HTMLView::KeepPageMargin(bool keep)
{
    int margin = keep ? kPageMargin : 0;
    if (margin == pageMargin)
        return;
    pageMargin = margin;
    Resize(std::max(0, int(QWidget::width() / Zoom()) - 2 * pageMargin),
        std::max(0, int(QWidget::height() / Zoom()) - 2 * pageMargin));
}

void HTMLView::TargetedByScrollView(HtmlScroll* scroll) { scrollView = scroll; }

display_encoding HTMLView::DisplayEncodingFor(uint32_t e)
{
    switch (e) {
    case B_ISO2_CONVERSION: case B_MS_WINDOWS_1250_CONVERSION: case B_ISO16_CONVERSION: return kCentralEuropean;
    case B_ISO5_CONVERSION: case B_KOI8R_CONVERSION: case B_MS_WINDOWS_1251_CONVERSION:
    case B_MS_DOS_866_CONVERSION: case B_KOI8U_CONVERSION: return kCyrillic;
    case B_ISO7_CONVERSION: case B_MS_WINDOWS_1253_CONVERSION: return kGreek;
    case B_SJIS_CONVERSION: case B_EUC_CONVERSION: case B_JIS_CONVERSION: return kJapanese;
    case B_UNICODE_CONVERSION: case B_UTF16LE_CONVERSION: case B_UTF16BE_CONVERSION: return kUnicode;
    default: return kWestern;
    }
}

QString HTMLView::HostFamily(const char* family) { return FontFamilies::HostFamily(family); }

void HTMLView::SetSourceEncoding(uint32_t e)
{
    sourceEncoding = e;
    displayEncoding = DisplayEncodingFor(e);
    lastFont = nullptr;
    for (FontEntry*& f : recentFonts)
        f = nullptr;
}

const std::string& HTMLView::SheetFamily(const char* families, bool fixed)
{
    std::string key = families;
    key += fixed ? '\1' : '\2';
    auto it = sheetFamilies.find(key);
    if (it != sheetFamilies.end())
        return it->second;
    std::string chosen;
    const char* p = families;
    while (*p && chosen.empty()) {
        const char* end = std::strchr(p, '\n');
        std::string name(p, end ? size_t(end - p) : std::strlen(p));
        p = end ? end + 1 : p + name.size();
        if (name == "serif" || name == "monospace")
            break;   // the preference's font
        if (name == "sans-serif" || name == "system-ui" || name == "cursive" || name == "fantasy")
            chosen = name == "system-ui" ? "sans-serif" : name;
        else if (QFontDatabase::hasFamily(QString::fromStdString(name)))
            chosen = name;
    }
    return sheetFamilies.emplace(key, chosen).first->second;
}

HTMLView::FontEntry* HTMLView::WorkingFont(const Style* style)
{
    // Preformatted and code text in the fixed-width font of the
    // preferences, the rest in the proportional one.
    bool fixed = style && style->fixed;
    const char* family = fixed ? Pref::Default.FixedFontFamily(displayEncoding) : Pref::Default.FontFamily(displayEncoding);
    if (!family)
        family = "";
    if (style && style->family) {
        const std::string& chosen = SheetFamily(style->family, fixed);
        if (!chosen.empty())
            family = chosen.c_str();
    }
    int size = fixed ? Pref::Default.FixedFontSize(displayEncoding) : Pref::Default.FontSize(displayEncoding);
    int face = 0;
    if (style) {
        if (style->size > 0)
            size = style->size;
        face = style->face & ~kFaceLines;
    }
    if (size <= 0)
        size = 12;
    if (style && style->sizePercent != 100) {
        // Scaled text (SMALL, SUB, FONT SIZE=1) keeps the preferences'
        // smallest readable size.
        int smallest = fixed ? Pref::Default.FixedFontMinSize(displayEncoding) : Pref::Default.FontMinSize(displayEncoding);
        size = std::max((size * style->sizePercent + 50) / 100, std::max(1, smallest));
    }
    if (lastFont && size == lastSize && face == lastFace && lastFamily == family)
        return lastFont;
    // Text switches between a few fonts (a bold word in a paragraph): the
    // fonts used lately are found without building a key.
    FontEntry*& recent = recentFonts[unsigned(size * 8 + face) % kRecentFonts];
    if (recent && recent->size == size && recent->face == face && recent->family == family) {
        lastFamily = family;
        lastSize = size;
        lastFace = face;
        lastFont = recent;
        return lastFont;
    }

    lookupKey.assign(family);
    lookupKey += '\x01';
    lookupKey += std::to_string(size);
    lookupKey += '\x01';
    lookupKey += std::to_string(face);
    auto it = fonts.find(lookupKey);
    if (it == fonts.end()) {
        QFont font(HostFamily(family));
        if (font.family() == QLatin1String("serif"))
            font.setStyleHint(QFont::Serif);
        else if (font.family() == QLatin1String("sans-serif"))
            font.setStyleHint(QFont::SansSerif);
        else if (font.family() == QLatin1String("monospace"))
            font.setStyleHint(QFont::TypeWriter);
        // Sizes are in pixels, as the layout was made against a 72 dpi screen.
        font.setPixelSize(size);
        ApplyFace(&font, face);
        it = fonts.emplace(lookupKey, std::make_unique<FontEntry>(font, family, size, face)).first;
    }
    lastFamily = family;
    lastSize = size;
    lastFace = face;
    lastFont = it->second.get();
    recent = lastFont;
    return lastFont;
}

int HTMLView::PreferenceFontSize(bool fixed) const
{
    int size = fixed ? Pref::Default.FixedFontSize(displayEncoding) : Pref::Default.FontSize(displayEncoding);
    return size > 0 ? size : 12;
}

namespace {

// text in the letter case its style asks for (text-transform), kept in
// room when it differs.
const char* CasedText(const char* text, const Style* style, std::string* room)
{
    if (style == nullptr || style->textCase == kCaseAsWritten || text == nullptr || text[0] == '\0')
        return text;
    QString s = QString::fromUtf8(text);
    if (style->textCase == kCaseUpper)
        s = s.toUpper();
    else if (style->textCase == kCaseLower)
        s = s.toLower();
    else
        s[0] = s[0].toUpper();
    *room = s.toStdString();
    return room->c_str();
}

}   // namespace

void HTMLView::StringDim(const char* text, const Style* style, int* width, int* height)
{
    std::string cased;
    text = CasedText(text, style, &cased);
    FontEntry* f = WorkingFont(style);
    if (height)
        *height = f->height;
    if (!width)
        return;
    if (!text || !text[0]) {
        *width = 0;
        return;
    }
    if (text[0] == ' ' && text[1] == '\0') {
        // The gap after every word.
        *width = f->space;
        return;
    }
    size_t length = std::strlen(text);
    if (length > kPieceBytes) {
        int w = 0;
        for (size_t at = 0; at < length;) {
            size_t end = PieceEnd(text, length, at);
            w += f->metrics.horizontalAdvance(QString::fromUtf8(text + at, int(end - at)));
            at = end;
        }
        *width = w;
        return;
    }
    // Strings measured once per font are remembered.
    uint64_t hash = 0;
    int w = f->widths.Find(text, length, &hash);
    if (w < 0) {
        w = f->metrics.horizontalAdvance(QString::fromUtf8(text, int(length)));
        f->widths.Add(text, length, hash, w);
    }
    *width = w;
}

void HTMLView::DrawString(int x, int y, int w, const char* text, const Style* style)
{
    if (!text)
        return;
    FontEntry* f = WorkingFont(style);
    if (style) {
        high = ToQColor(style->color);
        low = ToQColor(style->bgColor);
        // The trace names a long run by its start: a run of a whole body is
        // not copied twice more to be written out.
        int shown = TracedLength(text);
        KnownOutput(KnownStream::kOut, "%.*s%s, style(0x%X)\n", shown, text, text[shown] ? "..." : "",
            unsigned(style->face));
    }
    if (!painter)
        return;
    std::string cased;
    text = CasedText(text, style, &cased);
    // Setting a font copies and resolves it: runs of one font set it once.
    if (f != painterFont) {
        painter->setFont(f->font);
        painterFont = f;
    }
    painter->setPen(high);
    if (style && (style->face & kFaceLines) && w > 0) {
        // Lines as thick as the font says, at least a pixel: under the
        // baseline, and through the middle of the small letters.
        int thickness = std::max(1, f->metrics.lineWidth());
        int baseline = y - 3;
        if (style->face & kFaceUnderscore)
            FillBox(x, baseline + std::max(1, f->metrics.underlinePos()), w, thickness, high);
        if (style->face & kFaceStrikeOut)
            FillBox(x, baseline - std::max(1, f->metrics.strikeOutPos()), w, thickness, high);
    }
    size_t length = std::strlen(text);
    if (length <= kPieceBytes) {
        painter->drawText(x, y - 3, QString::fromUtf8(text, int(length)));
        return;
    }
    // Piece by piece, only the pieces that reach the area being painted.
    const QRect area = painter->hasClipping() ? painter->clipBoundingRect().toAlignedRect() : QRect(0, 0, QWidget::width(), QWidget::height());
    for (size_t at = 0; at < length && x <= area.right();) {
        size_t end = PieceEnd(text, length, at);
        const QString piece = QString::fromUtf8(text + at, int(end - at));
        int w = f->metrics.horizontalAdvance(piece);
        if (x + w >= area.left())
            painter->drawText(x, y - 3, piece);
        x += w;
        at = end;
    }
}

void HTMLView::DrawHighlight(int x, int y, int w, int h, int baseline, const char* text, const Style* style,
    Highlight kind)
{
    if (!painter || w <= 0 || h <= 0)
        return;
    QColor back;
    QColor fore;
    switch (kind) {
    case Highlight::kSelection:
        back = palette().color(QPalette::Active, QPalette::Highlight);
        fore = palette().color(QPalette::Active, QPalette::HighlightedText);
        break;
    case Highlight::kMatch:
        back = QColor(255, 235, 60);
        fore = Qt::black;
        break;
    case Highlight::kCurrentMatch:
        back = QColor(255, 150, 40);
        fore = Qt::black;
        break;
    }
    painter->fillRect(x, y, w, h, back);
    FontEntry* f = WorkingFont(style);
    if (f != painterFont) {
        painter->setFont(f->font);
        painterFont = f;
    }
    painter->setPen(fore);
    painter->drawText(x, baseline - 3, QString::fromUtf8(text ? text : ""));
}

void HTMLView::FillBox(int x, int y, int w, int h, const QColor& colour)
{
    if (painter && w > 0 && h > 0)
        painter->fillRect(x, y, w, h, colour);
}

void HTMLView::DrawBorder3D(int x, int y, int w, int h, const Style* style, int thickness, Look look)
{
    if (style)
        high = ToQColor(style->bgColor);
    FillBox(x, y, w, h, high);
    const QColor light(235, 235, 235);
    const QColor dark(128, 128, 128);
    const QColor& first = look == kRaised ? light : dark;
    const QColor& second = look == kRaised ? dark : light;
    for (int i = 0; i < thickness; i++) {
        high = first;
        FillBox(x, y, w, 1, first);            // top
        FillBox(x, y, 1, h, first);            // left
        high = second;
        FillBox(x, y + h - 1, w, 1, second);   // bottom
        FillBox(x + w - 1, y, 1, h, second);   // right
        x += 1;
        y += 1;
        w -= 2;
        h -= 2;
    }
}

void HTMLView::DrawRect(int x, int y, int w, int h, const Style* style, int)
{
    if (style)
        high = ToQColor(style->color);
    FillBox(x, y, w, 1, high);
    FillBox(x, y + h - 1, w, 1, high);
    FillBox(x, y, 1, h, high);
    FillBox(x + w - 1, y, 1, h, high);
}

void HTMLView::FillRect(int x, int y, int w, int h, const Style* style)
{
    if (style)
        high = ToQColor(style->bgColor);
    if (TraceOn(kTraceBackgrounds))
        FillBox(x, y, w, h, high);
}

void HTMLView::SetFrameColor(const Style* style)
{
    if (!TraceOn(kTraceBackgrounds))
        return;
    QColor c = style ? ToQColor(style->bgColor) : QColor(Qt::white);
    if (c != viewColor) {
        viewColor = c;
        update();
    }
}

void HTMLView::FillCircle(int x, int y, int d, const Style* style)
{
    if (style)
        high = ToQColor(style->color);
    if (!painter || d < 0)
        return;
    painter->save();
    // Small circles (list bullets) look round only with their edges
    // smoothed.
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(high);
    // Larger circles (radio boxes) are smoothed; a list's bullet of a few
    // pixels stays crisp, as smoothing would blur it.
    if (d >= 9) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->drawEllipse(QRectF(x, y, d + 1, d + 1));
    } else {
        painter->drawEllipse(QRect(x, y, d + 1, d + 1));
    }
    painter->restore();
}

void HTMLView::StrokeCircle(int x, int y, int d, const Style* style)
{
    if (style)
        high = ToQColor(style->color);
    if (!painter || d < 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(high, 1));
    painter->setBrush(Qt::NoBrush);
    // The pen straddles the path: half a pixel in, the outline stays
    // within the d + 1 pixels the filled circle covers.
    painter->drawEllipse(QRectF(x + 0.5, y + 0.5, d, d));
    painter->restore();
}

void HTMLView::FillForeground(int x, int y, int w, int h, const Style* style)
{
    if (style)
        high = ToQColor(style->color);
    FillBox(x, y, w, h, high);
}
void HTMLView::DrawLine(int x0, int y0, int x1, int y1, const Style* style, int thickness)
{
    if (style)
        high = ToQColor(style->color);
    if (!painter || thickness <= 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(high, thickness, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Pixel centres: a line from pixel to pixel covers both; a line of no
    // length is a round dot.
    if (x0 == x1 && y0 == y1)
        painter->drawPoint(QPointF(x0 + 0.5, y0 + 0.5));
    else
        painter->drawLine(QPointF(x0 + 0.5, y0 + 0.5), QPointF(x1 + 0.5, y1 + 0.5));
    painter->restore();
}

int HTMLView::AverageCharWidth(const Style* style) { return std::max(1, WorkingFont(style)->metrics.averageCharWidth()); }

QRectF HTMLView::VisibleArea() const
{
    QPaintDevice* device = painter->device();
    QRectF area(0, 0, device ? device->width() : 0, device ? device->height() : 0);
    area = painter->worldTransform().inverted().mapRect(area);
    if (painter->hasClipping())
        area = area.intersected(painter->clipBoundingRect());
    return area;
}

void HTMLView::DrawImg(int x, int y, int w, int h, BBitmap* bitmap)
{
    if (!painter)
        return;
    if (bitmap && bitmap->Image()) {
        // Only the part of the box that can be seen is drawn, from the
        // matching part of the picture: a box of any size costs no more
        // than the view's pixels, and no scaled copy is ever made.
        const QImage& image = *bitmap->Image();
        if (w <= 0 || h <= 0 || image.isNull())
            return;
        const QRectF box(x, y, w, h);
        const QRectF shown = box.intersected(VisibleArea());
        if (shown.isEmpty())
            return;
        const double sx = image.width() / double(w);
        const double sy = image.height() / double(h);
        const QRectF source((shown.x() - x) * sx, (shown.y() - y) * sy, shown.width() * sx, shown.height() * sy);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform, image.width() != w || image.height() != h);
        painter->drawImage(shown, image, source);
        painter->restore();
        return;
    }
    // The mixed pattern: alternating pixels of the high and low colours,
    // one pixel wider and taller than the box. The brush is made again only
    // when the colours change.
    if (mixedBrush.style() == Qt::NoBrush || mixedHigh != high || mixedLow != low) {
        QImage tile(2, 2, QImage::Format_RGB32);
        tile.setPixel(0, 0, high.rgb());
        tile.setPixel(1, 1, high.rgb());
        tile.setPixel(1, 0, low.rgb());
        tile.setPixel(0, 1, low.rgb());
        mixedBrush = QBrush(tile);
        mixedHigh = high;
        mixedLow = low;
    }
    painter->save();
    painter->setBrushOrigin(0, 0);
    painter->fillRect(QRect(x, y, w + 1, h + 1), mixedBrush);
    painter->restore();
}

void HTMLView::DrawBadImg(int x, int y, int w, int h, const Style*)
{
    high = QColor(ui::kPanelGray, ui::kPanelGray, ui::kPanelGray);
    FillBox(x, y, w, h, high);
}

void HTMLView::ShowIcon(const BBitmap* icon)
{
    if (icon == shownIcon)
        return;
    shownIcon = icon;
    if (auto* w = qobject_cast<VNWindow*>(window()))
        w->ToolBar()->SetDocumentIcon(icon);
}

void HTMLView::SetFrame(int w, int h)
{
    // A formatting may have decoded the page icon.
    ShowIcon(document.icon);
    docWidth = w;
    docHeight = h;
    if (!scrollView || printing)
        return;
    // The page margin surrounds the document; both are scaled by the zoom.
    w = int(std::ceil((w + 2 * pageMargin) * Zoom()));
    h = int(std::ceil((h + 2 * pageMargin) * Zoom()));
    int bw = QWidget::width() - 1;
    int bh = QWidget::height() - 1;
    // A document as wide as the view's bw + 1 pixels fits: no bar for it.
    if (w > bw + 1)
        scrollView->SetHorizontalRange(w - bw, bw / 10, bw);
    else
        scrollView->SetHorizontalRange(0, bw / 10, bw);
    if (bh < h)
        scrollView->SetVerticalRange(h - bh, bh / 10, bh);
    else
        scrollView->SetVerticalRange(0, bh / 10, bh);
    // A shorter document may have moved the offset back into range.
    int nx = scrollView->HorizontalValue();
    int ny = scrollView->VerticalValue();
    if (nx != scrollX || ny != scrollY) {
        scrollX = nx;
        scrollY = ny;
        repaintAfterPaint = true;
        update();
    }
}

QPoint HTMLView::DocumentPoint(QPoint p) const
{
    double z = Zoom();
    return QPoint(int(std::floor((p.x() + scrollX) / z)) - pageMargin, int(std::floor((p.y() + scrollY) / z)) - pageMargin);
}

void HTMLView::BeginPrinting(int width, int height)
{
    printing = true;
    highlightsShown = false;
    Resize(width, height);
    if (formatter)
        formatter->format();
}

void HTMLView::EndPrinting()
{
    printing = false;
    highlightsShown = true;
    Resize(std::max(0, int(QWidget::width() / Zoom()) - 2 * pageMargin),
        std::max(0, int(QWidget::height() / Zoom()) - 2 * pageMargin));
    if (formatter)
        formatter->format();
    update();
}

QPoint HTMLView::ViewPoint(QPoint p) const
{
    double z = Zoom();
    return QPoint(int(std::lround((p.x() + pageMargin) * z)) - scrollX, int(std::lround((p.y() + pageMargin) * z)) - scrollY);
}

QRect HTMLView::VisibleDocumentRect() const
{
    QPoint topLeft = DocumentPoint(QPoint(0, 0));
    QPoint bottomRight = DocumentPoint(QPoint(QWidget::width(), QWidget::height()));
    return QRect(topLeft, bottomRight);
}

void HTMLView::SetZoom(int percent)
{
    percent = std::clamp(percent, 10, 1000);
    if (percent == zoomPercent)
        return;
    // The document point at the top stays there.
    int top = DocumentPoint(QPoint(0, 0)).y() + pageMargin;
    zoomPercent = percent;
    Resize(std::max(0, int(QWidget::width() / Zoom()) - 2 * pageMargin),
        std::max(0, int(QWidget::height() / Zoom()) - 2 * pageMargin));
    if (formatter) {
        // Laid out at once: the scroll bar needs the new size for the offset.
        formatter->Queue(kEventFormat);
        formatter->Drain();
    }
    if (scrollView)
        scrollView->SetVerticalValue(int(top * Zoom()));
    scrollX = scrollView ? scrollView->HorizontalValue() : 0;
    scrollY = scrollView ? scrollView->VerticalValue() : 0;
    update();
}

void HTMLView::ScrollTo(int x, int y)
{
    int dx = scrollX - x;
    int dy = scrollY - y;
    if (dx == 0 && dy == 0)
        return;
    scrollX = x;
    scrollY = y;
    // Moves the pixels still visible and repaints only the uncovered strip.
    scroll(dx, dy);
}

void HTMLView::ScrollDocumentTo(int y)
{
    if (!scrollView || printing)
        return;
    y = int(std::lround(y * Zoom()));
    if (!painter) {
        // The bar clamps y to the document and scrolls the view.
        scrollView->SetVerticalValue(y);
        return;
    }
    // Layout runs inside a paint pass: the bar moves without scrolling the
    // view, and the page is painted again from the new offset.
    QSignalBlocker block(scrollView->VerticalBar());
    scrollView->SetVerticalValue(y);
    if (scrollView->VerticalValue() != scrollY) {
        scrollY = scrollView->VerticalValue();
        repaintAfterPaint = true;
        update();
    }
}

void HTMLView::Redraw()
{
    if (!formatter)
        return;
    // The update pass runs now, for what is visible only; the pixels follow
    // with the paint event the update() asks for.
    const QRect shown = VisibleDocumentRect();
    formatter->SetDrawArea(shown.x(), shown.y(), shown.width(), shown.height());
    formatter->Queue(kEventUpdate);
    formatter->Drain();
    if (formatter)
        formatter->ClearDrawArea();
    update();
}

void HTMLView::Refresh()
{
    // A layout already queued last lays out what this one would: many
    // pictures arriving together cost one formatting, not one each.
    if (formatter) {
        const Events& e = formatter->events;
        bool queuedLast = e.count > 0 && e.slots[(e.oldest + e.count - 1) % e.SIZE] == kEventFormat;
        if (!queuedLast)
            formatter->Queue(kEventFormat);
    }
    update();
}

bool HTMLView::Settle()
{
    if (!formatter || formatter->events.Count() == 0)
        return false;
    formatter->Drain();
    return true;
}

bool HTMLView::HasQueuedEvents() const { return formatter && formatter->events.Count() > 0; }

const char* HTMLView::PendingLocation() const { return pendingUrl ? pendingUrl->String() : nullptr; }

Resource* HTMLView::PageResource() const { return document.url ? document.url->GetResource() : nullptr; }

void HTMLView::PicturesDecoded()
{
    if (PagePictures* pictures = document.PicturesIfAny())
        pictures->NoticeTaken();
}

bool HTMLView::PicturesDecoding() const
{
    const PagePictures* pictures = document.PicturesIfAny();
    return pictures && pictures->Decoding() > 0;
}

void HTMLView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QRect area = event->rect();
    p.fillRect(area, viewColor);
    if (!formatter)
        return;
    p.translate(-scrollX, -scrollY);
    if (zoomPercent != 100)
        p.scale(Zoom(), Zoom());
    p.translate(pageMargin, pageMargin);
    const QRect doc = p.worldTransform().inverted().mapRect(QRectF(area)).toAlignedRect();
    painter = &p;
    painterFont = nullptr;
    if (shownCount != shownAtStart && firstPagePaint == std::chrono::steady_clock::time_point())
        firstPagePaint = std::chrono::steady_clock::now();
    formatter->SetDrawArea(doc.x(), doc.y(), doc.width(), doc.height());
    formatter->SetHighlightsShown(highlightsShown);
    formatter->Queue(kEventExpose);
    formatter->Drain();
    if (formatter)
        formatter->ClearDrawArea();
    painter = nullptr;
    if (repaintAfterPaint) {
        // Layout moved the scroll offset while this pass was drawing with
        // the old one.
        repaintAfterPaint = false;
        update();
    }
}

void HTMLView::resizeEvent(QResizeEvent*)
{
    Resize(std::max(0, int(QWidget::width() / Zoom()) - 2 * pageMargin),
        std::max(0, int(QWidget::height() / Zoom()) - 2 * pageMargin));
    Refresh();
}

void HTMLView::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    QPoint p = DocumentPoint(at);
    bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && ctrl)) {
        // A link opens in a window of its own; elsewhere nothing happens.
        std::string link = LinkLocation(WhatIsAt(at).link);
        if (!link.empty()) {
            if (auto* w = qobject_cast<VNWindow*>(window()))
                w->OpenLinkInNewWindow(link.c_str());
            return;
        }
        if (event->button() == Qt::MiddleButton)
            return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Presses in a row, near each other, count as double and triple clicks.
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    bool near = (at - lastClickAt).manhattanLength() <= QApplication::startDragDistance();
    clicks = near && now - lastClickTime <= QApplication::doubleClickInterval() ? std::min(clicks + 1, 3) : 1;
    lastClickTime = now;
    lastClickAt = at;
    pressAt = at;
    // Shift+click extends the selection, but in a control (a list box) it
    // is the control's.
    bool shift = (event->modifiers() & Qt::ShiftModifier) && !WhatIsAt(at).control;
    StartSelecting(p, clicks, shift);
    if (shift || clicks > 1)
        return;
    const Qt::KeyboardModifiers held = event->modifiers();
    unsigned modifiers = (held & Qt::ShiftModifier ? kKeyShift : 0u) | (held & Qt::ControlModifier ? kKeyControl : 0u);
    Select(p.x(), p.y(), ACTION_CLICK, modifiers);
    // A click may have switched a control or moved the keyboard focus.
    update();
}

void HTMLView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Counted as a press: the clicks in a row decide.
    mousePressEvent(event);
}

void HTMLView::StartSelecting(QPoint p, int count, bool extend)
{
    if (!formatter || !formatter->IsFormatted())
        return;
    const PageText& text = formatter->Text();
    PageText::Position at;
    if (!text.PositionAt(this, p.x(), p.y(), &at))
        return;
    PageSelection& selection = formatter->Selection();
    bool had = !selection.Empty(text);
    if (extend && selection.Started())
        selection.Extend(text, at);
    else
        selection.Start(text, at, count >= 3 ? PageSelection::kLine : count == 2 ? PageSelection::kWord
                                                                                 : PageSelection::kCharacter);
    selecting = true;
    if (had || !selection.Empty(text))
        update();
}

void HTMLView::DragSelection(QPoint p)
{
    if (!formatter || !formatter->IsFormatted())
        return;
    const PageText& text = formatter->Text();
    PageText::Position at;
    if (!text.PositionAt(this, p.x(), p.y(), &at))
        return;
    formatter->Selection().Extend(text, at);
    update();
}

void HTMLView::mouseMoveEvent(QMouseEvent* event)
{
    // Finding the element under the pointer walks the page: a move that
    // stays on the same document pixel is not worth a walk.
    const QPoint at = event->position().toPoint();
    QPoint p = DocumentPoint(at);
    if (p == lastHover)
        return;
    lastHover = p;
    if (selecting && (event->buttons() & Qt::LeftButton)) {
        if ((at - pressAt).manhattanLength() >= QApplication::startDragDistance() || clicks > 1)
            DragSelection(p);
        // The view follows a drag past its edges.
        if (scrollView && (at.y() < 0 || at.y() >= QWidget::height()))
            scrollView->SetVerticalValue(scrollY + (at.y() < 0 ? at.y() : at.y() - QWidget::height() + 1));
        return;
    }
    Select(p.x(), p.y(), ACTION_MOVE);
    UpdatePointerShape(WhatIsAt(at));
}

void HTMLView::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !selecting)
        return;
    selecting = false;
    // What a drag selected is the system's primary selection too.
    if (HasSelection())
        CopySelection(QClipboard::Selection);
}

void HTMLView::contextMenuEvent(QContextMenuEvent* event)
{
    if (auto* w = qobject_cast<VNWindow*>(window()))
        w->ShowContextMenu(event->pos(), event->globalPos());
}

namespace {

// The pointer over a link whose styles give it shape.
Qt::CursorShape LinkCursor(PointerShape shape)
{
    switch (shape) {
    case PointerShape::kArrow: return Qt::ArrowCursor;
    case PointerShape::kText: return Qt::IBeamCursor;
    case PointerShape::kWait: return Qt::WaitCursor;
    case PointerShape::kHelp: return Qt::WhatsThisCursor;
    case PointerShape::kMove: return Qt::SizeAllCursor;
    case PointerShape::kCross: return Qt::CrossCursor;
    case PointerShape::kForbidden: return Qt::ForbiddenCursor;
    case PointerShape::kBusy: return Qt::BusyCursor;
    case PointerShape::kHand: break;
    }
    return Qt::PointingHandCursor;
}

}   // namespace

void HTMLView::UpdatePointerShape(const DocFormater::PointInfo& under)
{
    // Over a link, the shape the last move found for it (a hand unless the
    // page's styles say otherwise).
    PointerShape link = formatter ? formatter->Pointer() : PointerShape::kHand;
    Qt::CursorShape shape = !under.link.empty() ? LinkCursor(link) : under.text ? Qt::IBeamCursor : Qt::ArrowCursor;
    if (cursor().shape() != shape)
        setCursor(shape);
}

DocFormater::PointInfo HTMLView::WhatIsAt(QPoint p) const
{
    if (!formatter)
        return {};
    QPoint d = DocumentPoint(p);
    return formatter->WhatIsAt(d.x(), d.y());
}

std::string HTMLView::LinkLocation(const std::string& href) const
{
    if (href.empty() || href.compare(0, 11, "javascript:") == 0 || href.compare(0, 11, "JAVASCRIPT:") == 0)
        return std::string();
    std::string absolute = Url::Resolve(href.c_str(), document.url.get());
    if (absolute.empty())
        return std::string();
    size_t hash = href.find('#');
    if (hash != std::string::npos && absolute.find('#') == std::string::npos)
        absolute += href.substr(hash);
    return absolute;
}

bool HTMLView::HasSelection() const
{
    return formatter && formatter->Selection().Started() && !formatter->Selection().Empty(formatter->Text());
}

std::string HTMLView::SelectedText() const { return formatter ? formatter->SelectedText() : std::string(); }

std::string HTMLView::SelectedHtml() const { return formatter ? formatter->SelectedHtml() : std::string(); }

void HTMLView::SelectAll()
{
    if (!formatter || !formatter->IsFormatted())
        return;
    formatter->Selection().SelectAll(formatter->Text());
    update();
}

void HTMLView::ClearSelection()
{
    if (!formatter || !formatter->Selection().Started())
        return;
    formatter->Selection().Clear();
    update();
}

bool HTMLView::CopySelection(int mode) const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto m = QClipboard::Mode(mode);
    if (!clipboard || !HasSelection() || (m == QClipboard::Selection && !clipboard->supportsSelection()))
        return false;
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(SelectedText()));
    data->setHtml(QStringLiteral("<meta charset=\"utf-8\">") + QString::fromStdString(SelectedHtml()));
    clipboard->setMimeData(data, m);
    return true;
}

void HTMLView::ShowDocumentBox(int x, int y, int w, int h)
{
    if (!scrollView)
        return;
    const QRect shown = VisibleDocumentRect();
    if (y >= shown.top() && y + h <= shown.bottom() && x >= shown.left() && x + w <= shown.right())
        return;
    double z = Zoom();
    int top = int((y + pageMargin) * z) - QWidget::height() / 3;
    scrollView->SetVerticalValue(std::max(0, top));
    scrollY = scrollView->VerticalValue();
    if (x + w > shown.right() || x < shown.left()) {
        int left = std::max(0, int((x + pageMargin) * z) - QWidget::width() / 3);
        if (QScrollBar* bar = scrollView->HorizontalBar())
            bar->setValue(left);
        scrollX = scrollView->HorizontalValue();
    }
    update();
}

bool HTMLView::event(QEvent* event)
{
    // A key the focused field uses (Ctrl+Left moves by words) is the
    // field's: the window's shortcut for it (Back) must not take it.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(event);
        PageKey key;
        QByteArray text;
        unsigned modifiers = 0;
        if (PageKeyOf(k, &key, &text, &modifiers) && TakesKey(key, modifiers)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void HTMLView::keyPressEvent(QKeyEvent* event)
{
    if (TraceOn(kTraceShell))
        DiagErr("KeyDown in HTMLView\n");
    PageKey key;
    QByteArray text;
    unsigned modifiers = 0;
    if (PageKeyOf(event, &key, &text, &modifiers) && KeyDown(key, text.constData(), modifiers)) {
        event->accept();
        ShowFocusedField();
        return;
    }
    // Escape the page does not use stops the load, as the Stop button does.
    if (event->key() == Qt::Key_Escape && IsWaiting()) {
        if (auto* w = qobject_cast<VNWindow*>(window()))
            w->PostMessage(ui::kStop);
        event->accept();
        return;
    }
    // Outside a field, "/" opens the find bar.
    if (event->text() == QLatin1String("/") && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (auto* w = qobject_cast<VNWindow*>(window())) {
            w->OpenFindBar();
            event->accept();
            return;
        }
    }
    if (!scrollView || !scrollView->ScrollKey(event))
        QWidget::keyPressEvent(event);
}

void HTMLView::CopyText(const std::string& copied)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdString(copied));
}

bool HTMLView::focusNextPrevChild(bool next)
{
    if (KeyDown(next ? PageKey::kTab : PageKey::kBacktab)) {
        ShowFocusedField();
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void HTMLView::ShowFocusedField()
{
    const DocElem* field = formatter ? formatter->FocusedField() : nullptr;
    if (!field || !scrollView)
        return;
    ShowDocumentBox(field->x, field->y, field->w, field->h);
}

bool HTMLView::OpenWindow(const char* url)
{
    // Later, from the event loop: the new window reads its page on its own,
    // not inside the script that asked for it.
    std::string location = url ? url : "";
    QTimer::singleShot(0, QCoreApplication::instance(), [location] {
        auto* w = new VNWindow(QRect(QPoint(10, 100), QPoint(600, 600)));
        w->show();
        w->SetUrl(location.c_str());
    });
    return true;
}

bool HTMLView::OpenExternally(const char* url) { return OpenOnDesktop(url); }

void HTMLView::keyReleaseEvent(QKeyEvent* event)
{
    if (TraceOn(kTraceShell))
        DiagErr("KeyUp in HTMLView\n");
    QWidget::keyReleaseEvent(event);
}

void HTMLView::wheelEvent(QWheelEvent* event)
{
    // Ctrl and the wheel zoom, as the View menu's items do.
    if (event->modifiers() & Qt::ControlModifier) {
        if (auto* w = qobject_cast<VNWindow*>(window()); w && event->angleDelta().y() != 0)
            w->PostMessage(event->angleDelta().y() > 0 ? ui::kZoomIn : ui::kZoomOut);
        event->accept();
        return;
    }
    if (scrollView)
        scrollView->Wheel(event);
}

void HTMLView::showEvent(QShowEvent*)
{
    if (!attached) {
        attached = true;
        KnownOutput(KnownStream::kOut, "attached to window\n");
    }
}

void HTMLView::NewDocumentLoaded()
{
    // The toolbar lets go of the last page's icon.
    ShowIcon(nullptr);
    std::string title = PageTitle();
    if (title.empty()) {
        DiagErr("HTMLView::SetTitle : title is null\n");
        title = "Velnor";
    }
    SetTitle(title.c_str());
}

std::string HTMLView::PageTitle() const
{
    // The title's words each end in a blank.
    return QString::fromUtf8(document.title ? document.title : "").trimmed().toStdString();
}

void HTMLView::SetTitle(const char* title)
{
    if (QWidget* w = window(); w && w != this)
        w->setWindowTitle(QString::fromUtf8(title));
}

void HTMLView::IncResourceWaiting()
{
    firstPagePaint = std::chrono::steady_clock::time_point();
    shownAtStart = shownCount;
    if (auto* w = qobject_cast<VNWindow*>(window()))
        w->IsDownloading(true);
}

void HTMLView::DecResourceWaiting()
{
    if (auto* w = qobject_cast<VNWindow*>(window()))
        w->IsDownloading(false);
}

void HTMLView::PaintNow()
{
    if (isVisible())
        repaint();
}

void HTMLView::ClearStatus(const char* onlyIf)
{
    if (statusBar)
        statusBar->Clear(onlyIf);
}

void HTMLView::Message(const char* text, msg_level_t)
{
    if (!text || !text[0] || !statusBar)
        return;
    statusBar->SetText(text);
}
