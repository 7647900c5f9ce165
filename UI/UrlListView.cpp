/*
 * Collects the locations that contain a typed text and draws them as rows a person can click.
 * Match fills the choices array through GetChoices and pulls the selection back inside the new
 * count; painting, selection moves and clicks then read the same array and count. A click hands
 * the row's text to the target field.
 */
#include "UI/UrlListView.h"

#include "Engine/Browsing/History.h"
#include "UI/UrlText.h"
#include "UI/VisitedPages.h"

#include <QMouseEvent>
#include <QPainter>

#include <cstring>

UrlListView::UrlListView(QWidget* parent)
    : QWidget(parent), normal(QColor(219, 219, 219)), selected(QColor(152, 152, 152)), textColour(Qt::black)
{
    setObjectName("urlListView");
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, normal);
    setPalette(p);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
}

UrlListView::~UrlListView()
{
    for (int i = kMaxChoices - 1; i >= 0; i--)
        choices[i].Free();
}

int UrlListView::GetChoices(StrRef* out, int max, const char* pattern)
{
    if (max <= 0)
        return 0;
    if (!pattern)
        pattern = "";
    int found = 0;
    // Compares with the entries stored by this call, so a location that is in the history twice,
    // or in both sources, takes one row at its newest place.
    auto seen = [&](const char* s) {
        for (int i = 0; i < found; i++)
            if (std::strcmp(out[i].String(), s) == 0)
                return true;
        return false;
    };
    // Pages shown earlier, newest first.
    for (History::HistLine* line = History::history.head; line && found < max; line = line->next) {
        const char* s = line->url.String();
        if (!s || !std::strstr(s, pattern) || seen(s))
            continue;
        out[found].Free();
        out[found].Share(line->url);
        found++;
    }
    if (!VisitedPages::Recording())
        return found;
    for (const std::string& url : VisitedPages::Locations()) {
        if (found >= max)
            break;
        if (url.find(pattern) == std::string::npos || seen(url.c_str()))
            continue;
        out[found].Free();
        out[found].SetTo(url.c_str());
        found++;
    }
    return found;
}

int UrlListView::Match(const char* pattern)
{
    count = GetChoices(choices, kMaxChoices, pattern);
    // With row 8 selected, a pattern that leaves 3 rows moves the selection to 2; one that leaves
    // none gives -1.
    if (selection >= count)
        selection = count - 1;
    update();
    return count;
}

void UrlListView::MoveSelection(int delta)
{
    // With 3 rows, 2 + 1 is cut back to 2 and 0 - 1 stays at 0; with no rows either direction ends
    // at -1.
    int s = selection + delta;
    if (s < 0)
        s = count > 0 ? 0 : -1;
    if (s > count - 1)
        s = count - 1;
    selection = s;
    update();
}

void UrlListView::ClearSelection()
{
    selection = -1;
    update();
}

void UrlListView::paintEvent(QPaintEvent*)
{
    if (count <= 0 || !choices[0].String() || !choices[0].String()[0])
        return;
    QPainter p(this);
    for (int j = 0; j < count && choices[j].String() && choices[j].String()[0]; j++) {
        if (j == selection)
            p.fillRect(0, kRowHeight * j, width(), kRowHeight, selected);
        p.setPen(textColour);
        p.drawText(5, 10 + kRowHeight * j, QString::fromUtf8(choices[j].String()));
    }
}

void UrlListView::mousePressEvent(QMouseEvent* event)
{
    int row = int(event->position().y()) / kRowHeight;
    if (row < 0 || row >= count)
        return;
    selection = row;
    update();
    if (target)
        target->TakeChoice(choices[row].String());
}
