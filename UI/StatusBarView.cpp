#include "UI/StatusBarView.h"

#include "UI/UiCodes.h"

#include <QPainter>

#include <cstring>

StatusBarView::StatusBarView(QWidget* parent) : QWidget(parent)
{
    setObjectName("StatusView");
    setFixedHeight(15);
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
    std::strncpy(cut, t, kTextSize - 1);
    cut[kTextSize - 1] = '\0';
    if (std::strcmp(cut, text) == 0)
        return false;
    std::memcpy(text, cut, kTextSize);
    invalidations++;
    update();
    return true;
}

void StatusBarView::paintEvent(QPaintEvent*)
{
    if (!text[0])
        return;
    QPainter p(this);
    p.setPen(Qt::black);
    p.drawText(5, 13, QString::fromUtf8(text));
}
