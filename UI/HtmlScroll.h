#pragma once

// HtmlScroll: the scroll view around the page view ("HtmlScroll"), with a
// vertical scroll bar and, while the page is wider than the view, a
// horizontal one. The page view stays the size of
// the visible area and scrolls its content itself, so documents taller than
// a widget may be (about 16 million pixels) still scroll, and a scroll
// repaints only the strip it uncovers.

#include <QWidget>

class HTMLView;
class QKeyEvent;
class QScrollBar;
class QWheelEvent;

class HtmlScroll : public QWidget {
    Q_OBJECT
public:
    HtmlScroll(HTMLView* target, QWidget* parent = nullptr);

    // Range 0..max with the small and large steps of each bar.
    void SetHorizontalRange(int max, int smallStep, int largeStep);
    void SetVerticalRange(int max, int smallStep, int largeStep);
    int HorizontalValue() const;
    int VerticalValue() const;
    int VerticalMax() const;
    int HorizontalMax() const;
    int VerticalSmallStep() const;
    int VerticalLargeStep() const;
    void SetVerticalValue(int value);

    // Scrolls for the navigation keys (arrows, page keys, Home, End,
    // space); true when the key was one of them.
    bool ScrollKey(QKeyEvent* event);
    void Wheel(QWheelEvent* event);

    QScrollBar* VerticalBar() const { return vertical; }
    QScrollBar* HorizontalBar() const { return horizontal; }

private:
    HTMLView* target;   // not owned (a child)
    QScrollBar* vertical;
    QScrollBar* horizontal;
};
