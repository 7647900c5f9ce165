#include "UI/WindowPlacement.h"

#include <algorithm>

namespace WindowPlacement {

namespace {

// The corner a window of size starts at: 10 right and 30 down from the
// area's corner, as far as the size leaves room.
QPoint Corner(QSize size, const QRect& screen)
{
    int x = screen.left() + std::max(0, std::min(10, screen.width() - size.width()));
    int y = screen.top() + std::max(0, std::min(30, screen.height() - size.height()));
    return QPoint(x, y);
}

}   // namespace

QRect Place(const QRect* from, QSize remembered, const QRect& screen)
{
    if (from && from->isValid()) {
        QRect next = from->translated(kStep, kStep);
        if (screen.isValid() && !screen.contains(next)) {
            QSize size = next.size().boundedTo(screen.size());
            next = QRect(Corner(size, screen), size);
        }
        return next;
    }
    QSize size = remembered.isEmpty() ? kFirstSize : remembered;
    if (screen.isValid())
        size = size.boundedTo(screen.size());
    return QRect(screen.isValid() ? Corner(size, screen) : QPoint(10, 30), size);
}

}   // namespace WindowPlacement
