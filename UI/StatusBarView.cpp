/*
 * Keeps one status text in a fixed buffer and paints it, centred vertically, in a bar whose height
 * follows the font. SetText and Clear change the buffer, count the change and ask for a repaint;
 * when nothing would change they do none of this. Painting reads the buffer later, when Qt
 * delivers the paint event.
 */
#include "UI/StatusBarView.h"

#include "Engine/Base/Trace.h"
#include "UI/UiCodes.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <cstring>

bool StatusBarView::echo = false;

StatusBarView::StatusBarView(QWidget* parent) : QWidget(parent)
{
    setObjectName("StatusView");
    FitFont();
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(ui::kPanelGray, ui::kPanelGray, ui::kPanelGray));
    setPalette(p);
}

bool StatusBarView::SetText(const char* t)
{
    if (!t || !t[0])
        return false;
    // Compare what would be stored: a long text equal on its first 511 bytes
    // is the same status.
    char cut[kTextSize];
    // strncpy writes no terminator when t has 511 bytes or more, so the last byte is set by hand.
    std::strncpy(cut, t, kTextSize - 1);
    cut[kTextSize - 1] = '\0';
    if (std::strcmp(cut, text) == 0)
        return false;
    std::memcpy(text, cut, kTextSize);
    invalidations++;
    update();
    if (echo)
        DiagErr("status: %s\n", text);
    return true;
}

void StatusBarView::Clear(const char* onlyIf)
{
    // Compares 511 bytes, as many as SetText keeps, so a long text once given to SetText still
    // matches its cut copy.
    if (!text[0] || (onlyIf && std::strncmp(onlyIf, text, kTextSize - 1) != 0))
        return;
    text[0] = '\0';
    invalidations++;
    update();
}

namespace {
// One pixel of panel above the tallest letter and below the deepest.
constexpr int kPadding = 1;
constexpr int kMinHeight = 15;
}

void StatusBarView::FitFont()
{
    QFontMetrics metrics(font());
    int needed = metrics.ascent() + metrics.descent() + 2 * kPadding;
    setFixedHeight(needed > kMinHeight ? needed : kMinHeight);
}

int StatusBarView::Baseline() const
{
    QFontMetrics metrics(font());
    // The line centred in the bar.
    int line = metrics.ascent() + metrics.descent();
    // With ascent 9 and descent 2 the bar is 15 high and the baseline falls at (15 - 11) / 2 + 9 =
    // 11.
    return (height() - line) / 2 + metrics.ascent();
}

void StatusBarView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        FitFont();
    QWidget::changeEvent(event);
}

void StatusBarView::paintEvent(QPaintEvent*)
{
    if (!text[0])
        return;
    QPainter p(this);
    p.setPen(Qt::black);
    p.drawText(5, Baseline(), QString::fromUtf8(text));
}
