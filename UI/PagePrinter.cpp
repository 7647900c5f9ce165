#include "UI/PagePrinter.h"

#include "Engine/Base/Trace.h"
#include "Engine/Reader/DocFormater.h"
#include "UI/HTMLView.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QUrl>
#include <QtGui/private/qpdf_p.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr double kPixelsPerInch = 96.0;

// Where the page that starts at top ends: at its height, or above the
// first line of text the height would cut.
int PageEnd(const PageText& text, int top, int height, int documentHeight)
{
    int end = top + height;
    if (end >= documentHeight)
        return documentHeight;
    int cut = end;
    for (const PageText::Line& line : text.Lines())
        if (line.top < end && line.bottom > end && line.top > top)
            cut = std::min(cut, line.top);
    return cut;
}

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
    const double scale = device->logicalDpiX() / kPixelsPerInch;
    const int width = std::max(1, int(device->width() / scale));
    const int height = std::max(1, int(device->height() / scale));
    view->BeginPrinting(width, height);
    const PageText& text = formatter->Text();
    const int documentHeight = std::max(1, view->DocumentHeight());
    QPdfEngine* pdf = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf
        ? static_cast<QPdfEngine*>(painter.paintEngine())
        : nullptr;
    int count = 0;
    for (int top = 0; top < documentHeight;) {
        int end = PageEnd(text, top, height, documentHeight);
        if (count > 0)
            device->newPage();
        painter.save();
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
            const QTransform toDevice = painter.worldTransform();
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
