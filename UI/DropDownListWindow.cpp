/*
 * Builds the pop-up as a top-level tool-tip window around one UrlListView, and ShowUnder sizes and
 * places it each time it is shown.
 */
#include "UI/DropDownListWindow.h"

#include "UI/UrlListView.h"

#include <QVBoxLayout>

DropDownListWindow::DropDownListWindow(QWidget* o)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), owner(o)
{
    setObjectName("popup-url");
    setWindowTitle("popup-url");
    // Showing the window must not activate it, or the field would lose the keyboard while the user
    // types.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    list = new UrlListView(this);
    layout->addWidget(list);
    setGeometry(10, 50, 291, 101);
}

DropDownListWindow::~DropDownListWindow() = default;

void DropDownListWindow::ShowUnder(QWidget* field, int rows)
{
    if (rows > UrlListView::kMaxChoices)
        rows = UrlListView::kMaxChoices;
    QPoint at = field->mapToGlobal(QPoint(0, field->height()));
    int w = field->width() > 290 ? field->width() : 290;
    // The 2 extra pixels are the layout's margins, one above and one below the rows.
    setGeometry(at.x(), at.y(), w, rows * UrlListView::kRowHeight + 2);
    show();
    raise();
}
