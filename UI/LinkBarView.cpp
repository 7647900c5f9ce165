#include "UI/LinkBarView.h"

#include "Engine/Layout/Document.h"
#include "UI/UiCodes.h"

#include <QPainter>

LinkBarView::LinkBarView(QWidget* parent) : QWidget(parent)
{
    setObjectName("LinkBar");
    setFixedHeight(16);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(ui::kPanelGray, ui::kPanelGray, ui::kPanelGray));
    setPalette(p);
}

const Document* LinkBarView::AddLinkFromDocument(const Document* d)
{
    document = d;
    return d;
}

std::vector<std::pair<int, QString>> LinkBarView::Layout() const
{
    std::vector<std::pair<int, QString>> shown;
    if (!document)
        return shown;
    QFontMetrics metrics(font());
    int x = 3;
    int n = document->linkCount;
    if (n > Document::kMaxLinks)
        n = Document::kMaxLinks;
    for (int i = 0; i < n; i++) {
        const char* rel = document->linkRel[i].String();
        if (!rel)
            continue;
        QString name = QString::fromUtf8(rel);
        shown.emplace_back(x, name);
        x += metrics.horizontalAdvance(name) + 5;
    }
    return shown;
}

void LinkBarView::paintEvent(QPaintEvent*)
{
    auto shown = Layout();
    if (shown.empty())
        return;
    QPainter p(this);
    p.setPen(Qt::black);
    int baseline = height() - 1 - 3;
    for (auto& [x, name] : shown)
        p.drawText(x, baseline, name);
}
