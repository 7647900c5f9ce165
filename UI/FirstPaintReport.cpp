/*
 * Filters the application's events until a page view with a document is painted, prints one timing
 * line and then stops filtering.
 */
#include "UI/FirstPaintReport.h"

#include "UI/HTMLView.h"

#include <QCoreApplication>
#include <QEvent>

#include <chrono>
#include <cstdio>

FirstPaintReport::FirstPaintReport(QObject* parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool FirstPaintReport::eventFilter(QObject* watched, QEvent* event)
{
    if (reported || event->type() != QEvent::Paint)
        return false;
    auto* view = qobject_cast<HTMLView*>(watched);
    // A page drawn as far as it came counts: it is the page's first screen.
    if (view == nullptr || (view->IsWaiting() && !view->ShowsPreview()) || view->Formatter() == nullptr)
        return false;
    reported = true;
    QCoreApplication::instance()->removeEventFilter(this);
    double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::fprintf(stderr, "timing: page first painted at %.6f s\n", now);
    // False lets the paint go on to the view. The filter runs before the view's own handler, so
    // the time printed precedes the drawing.
    return false;
}
