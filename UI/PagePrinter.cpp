/*
 * Lays the document out for the device's size and draws it strip by strip, one strip a page.
 * LineTops holds the lines of that layout and tells where each strip ends; the next page starts
 * exactly there, so nothing is lost or printed twice. The order is fixed: BeginPrinting makes the
 * layout that LineTops and the document height are read from, and EndPrinting follows the last
 * drawing.
 */
#include "UI/PagePrinter.h"

#include "Engine/Base/Trace.h"
#include "Engine/Reader/DocFormater.h"
#include "UI/HTMLView.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QUrl>
#include <QtGui/private/qpdf_p.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kPixelsPerInch = 96.0;

// The laid-out lines of text by their tops, and the tallest: where pages
// may be cut.
struct LineTops {
    // Sorted by top, which the binary search in PageEnd relies on.
    std::vector<std::pair<int, int>> lines;   // top, bottom
    int tallest = 0;

    explicit LineTops(const PageText& text)
    {
        lines.reserve(text.Lines().size());
        for (const PageText::Line& line : text.Lines()) {
            lines.emplace_back(line.top, line.bottom);
            tallest = std::max(tallest, line.bottom - line.top);
        }
        std::sort(lines.begin(), lines.end());
    }

    // Where the page that starts at top ends: at its height, or above the
    // first line of text the height would cut (a line taller than a page
    // is cut).
    int PageEnd(int top, int height, int documentHeight) const
    {
        // With top 0, height 1000 and a line from 990 to 1010, the page ends at 990 and the next
        // one starts with that line. Lines starting at top itself are left out of the search, so
        // the result is always greater than top and the loop in PrintPage moves on.
        int end = top + height;
        if (end >= documentHeight)
            return documentHeight;
        // Only lines starting less than the tallest above the end can reach
        // past it.
        auto from = std::lower_bound(lines.begin(), lines.end(), std::make_pair(std::max(top + 1, end - tallest), INT_MIN));
        int cut = end;
        for (auto it = from; it != lines.end() && it->first < end; ++it)
            if (it->second > end)
                cut = std::min(cut, it->first);
        return cut;
    }
};

}   // namespace

bool PrintPage(HTMLView* view, QPagedPaintDevice* device, int* pages)
{
    if (pages != nullptr)
        *pages = 0;
    DocFormater* formatter = view != nullptr ? view->Formatter() : nullptr;
    if (formatter == nullptr || !formatter->IsFormatted()) {
        DiagErr("PrintPage: no page to print\n");
        return false;
    }
    QPainter painter;
    if (!painter.begin(device)) {
        DiagErr("PrintPage: the printer cannot be drawn on\n");
        return false;
    }
    // Device units per layout pixel: at 1200 dpi the scale is 12.5, and a width of 9600 units is
    // laid out as 768 pixels. The lower bound of 1 keeps pages from having no height, which would
    // stop PageEnd from advancing.
    const double scale = device->logicalDpiX() / kPixelsPerInch;
    const int width = std::max(1, int(device->width() / scale));
    const int height = std::max(1, int(device->height() / scale));
    view->BeginPrinting(width, height);
    const LineTops lines(formatter->Text());
    // At least 1, so an empty document still prints one page.
    const int documentHeight = std::max(1, view->DocumentHeight());
    // Only Qt's PDF engine takes links; the type test is what makes the cast valid.
    QPdfEngine* pdf = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf
        ? static_cast<QPdfEngine*>(painter.paintEngine())
        : nullptr;
    int count = 0;
    for (int top = 0; top < documentHeight;) {
        int end = lines.PageEnd(top, height, documentHeight);
        // The painter's begin has already started the first page; a new page before it would leave
        // a blank sheet.
        if (count > 0)
            device->newPage();
        painter.save();
        // Scaling first lets everything after it, the shift by top and the clip included, count in
        // layout pixels.
        painter.scale(scale, scale);
        painter.translate(0, -top);
        painter.setClipRect(QRect(0, top, width, end - top));
        view->SetPainter(&painter);
        formatter->SetHighlightsShown(false);
        formatter->SetDrawArea(0, top, width, end - top);
        formatter->Draw(false);
        formatter->ClearDrawArea();
        formatter->SetHighlightsShown(true);
        view->SetPainter(nullptr);
        if (pdf != nullptr) {
            // Taken before restore drops the scale and shift. Links go straight to the engine, so
            // their boxes are mapped here: with top 990 and scale 12.5, a box at y 1000 lands at
            // 125.
            const QTransform toDevice = painter.worldTransform();
            // Row end is the first row of the next page, hence end - 1.
            formatter->LinkBoxes(top, end - 1, [&](const char* href, int x, int y, int w, int h) {
                std::string location = view->LinkLocation(href);
                if (!location.empty())
                    pdf->drawHyperlink(toDevice.mapRect(QRectF(x, y, w, h)), QUrl(QString::fromStdString(location)));
            });
        }
        painter.restore();
        count++;
        top = end;
    }
    painter.end();
    view->EndPrinting();
    if (pages != nullptr)
        *pages = count;
    return true;
}
