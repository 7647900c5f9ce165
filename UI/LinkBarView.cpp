/*
 * Lays out the names of the document's LINK elements in a row and makes buttons of those with a
 * target. The list is built afresh from the document and the font for each paint, hit test and
 * tooltip; hovered and pressed are indexes into it. A press and a release on the same entry make
 * Follow post its target to the window. The document must stay alive until AddLinkFromDocument
 * replaces or clears it.
 */
#include "UI/LinkBarView.h"

#include "Engine/Layout/Document.h"
#include "Platform/Core/Looper.h"
#include "Platform/Core/Message.h"
#include "UI/UiCodes.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QToolTip>

LinkBarView::LinkBarView(QWidget* parent) : QWidget(parent)
{
    setObjectName("LinkBar");
    setFixedHeight(16);
    setAutoFillBackground(true);
    // Without tracking, move events come only while a button is held, and no entry would rise
    // under the pointer.
    setMouseTracking(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(ui::kPanelGray, ui::kPanelGray, ui::kPanelGray));
    setPalette(p);
}

const Document* LinkBarView::AddLinkFromDocument(const Document* d)
{
    document = d;
    // Both indexes refer to the entries of the previous document, so they go with it.
    hovered = pressed = -1;
    unsetCursor();
    return d;
}

std::vector<LinkBarView::Entry> LinkBarView::Entries() const
{
    std::vector<Entry> entries;
    if (!document)
        return entries;
    QFontMetrics metrics(font());
    int x = 3;
    int n = document->linkCount;
    if (n > Document::kMaxLinks)
        n = Document::kMaxLinks;
    for (int i = 0; i < n; i++) {
        const char* rel = document->linkRel[i].String();
        // A LINK without a relation takes no room, so an entry's index can differ from its LINK's
        // index.
        if (!rel)
            continue;
        QString name = QString::fromUtf8(rel);
        int w = metrics.horizontalAdvance(name);
        const char* href = document->linkHref[i].String();
        // The box reaches 2 pixels beyond the text on both sides. For a first name 30 wide it
        // covers x 1 to 34; the next text starts at 38 and its box at 36, so one free column parts
        // the boxes.
        entries.push_back({QRect(x - 2, 0, w + 4, height()), name, QString::fromUtf8(href ? href : "")});
        x += w + 5;
    }
    return entries;
}

std::vector<std::pair<int, QString>> LinkBarView::Layout() const
{
    std::vector<std::pair<int, QString>> shown;
    for (const Entry& e : Entries())
        shown.emplace_back(e.box.left() + 2, e.name);
    return shown;
}

QString LinkBarView::Related(const Document* d, const char* rel)
{
    if (!d || !rel)
        return {};
    const QString wanted = QString::fromLatin1(rel);
    int n = d->linkCount > Document::kMaxLinks ? Document::kMaxLinks : d->linkCount;
    for (int i = 0; i < n; i++) {
        const char* rels = d->linkRel[i].String();
        const char* href = d->linkHref[i].String();
        // A LINK without a target is passed over, so a later one with the same relation can still
        // answer.
        if (!rels || !href || !href[0])
            continue;
        // REL holds a list of relations separated by blanks.
        for (const QString& r : QString::fromUtf8(rels).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
            if (r.compare(wanted, Qt::CaseInsensitive) == 0
                || (wanted == QLatin1String("prev") && r.compare("previous", Qt::CaseInsensitive) == 0))
                return QString::fromUtf8(href);
    }
    return {};
}

int LinkBarView::EntryAt(int x) const
{
    std::vector<Entry> entries = Entries();
    // Entries without a target are never hit, which is why they get no hover, press or tooltip.
    for (size_t i = 0; i < entries.size(); i++)
        if (!entries[i].href.isEmpty() && x >= entries[i].box.left() && x <= entries[i].box.right())
            return int(i);
    return -1;
}

void LinkBarView::Follow(const QString& href)
{
    // The bar can sit in a top-level widget that is no looper; a click then does nothing.
    auto* looper = dynamic_cast<BLooper*>(window());
    if (!looper || href.isEmpty())
        return;
    BMessage m(ui::kBookmark);
    m.AddString("url", href.toUtf8().constData());
    looper->PostMessage(&m);
}

void LinkBarView::paintEvent(QPaintEvent*)
{
    std::vector<Entry> entries = Entries();
    if (entries.empty())
        return;
    QPainter p(this);
    int baseline = height() - 1 - 3;
    for (size_t i = 0; i < entries.size(); i++) {
        const Entry& e = entries[i];
        if (int(i) == hovered) {
            // A raised button under the pointer, sunken while pressed.
            QRect r = e.box.adjusted(0, 0, -1, -1);
            // Light edges at the top left and dark ones at the bottom right look raised; swapping
            // the two colours looks sunken.
            bool down = int(i) == pressed;
            p.setPen(down ? QColor(128, 128, 128) : QColor(255, 255, 255));
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(down ? QColor(255, 255, 255) : QColor(128, 128, 128));
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
        }
        p.setPen(Qt::black);
        p.drawText(e.box.left() + 2, baseline, e.name);
    }
}

void LinkBarView::mouseMoveEvent(QMouseEvent* event)
{
    int at = EntryAt(int(event->position().x()));
    if (at != hovered) {
        hovered = at;
        if (at >= 0)
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
        update();
    }
}

void LinkBarView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Setting hovered as well draws the button sunken even when no move event came before the
    // press, since only the hovered entry gets edges.
    hovered = pressed = EntryAt(int(event->position().x()));
    update();
}

void LinkBarView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || pressed < 0)
        return;
    // Sliding off before the release gives another index or -1, so nothing is followed; sliding
    // back on first does follow.
    int at = EntryAt(int(event->position().x()));
    std::vector<Entry> entries = Entries();
    // A button fires when the press and the release are on it.
    if (at == pressed && at < int(entries.size()))
        Follow(entries[size_t(at)].href);
    pressed = -1;
    update();
}

void LinkBarView::leaveEvent(QEvent*)
{
    hovered = pressed = -1;
    unsetCursor();
    update();
}

bool LinkBarView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        int at = EntryAt(help->pos().x());
        if (at >= 0)
            QToolTip::showText(help->globalPos(), Entries()[size_t(at)].href, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
