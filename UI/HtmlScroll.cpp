/*
 * Couples the page view to two scroll bars. A bar whose value changes, whether by the user, a key,
 * the wheel or SetVerticalValue, signals valueChanged, which calls the view's ScrollTo with both
 * offsets. The range setters block that signal, so after them the view has to read the values
 * itself.
 */
#include "UI/HtmlScroll.h"

#include "UI/HTMLView.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

HtmlScroll::HtmlScroll(HTMLView* t, QWidget* parent) : QWidget(parent), target(t)
{
    setObjectName("HtmlScroll");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    vertical = new QScrollBar(Qt::Vertical, this);
    horizontal = new QScrollBar(Qt::Horizontal, this);
    vertical->setRange(0, 0);
    horizontal->setRange(0, 0);
    horizontal->hide();
    grid->addWidget(target, 0, 0);
    grid->addWidget(vertical, 0, 1);
    grid->addWidget(horizontal, 1, 0);
    target->setParent(this);
    target->TargetedByScrollView(this);
    // Each handler passes the other bar's current value, so moving along one axis keeps the offset
    // on the other.
    connect(vertical, &QScrollBar::valueChanged, this,
        [this](int v) { target->ScrollTo(horizontal->value(), v); });
    connect(horizontal, &QScrollBar::valueChanged, this,
        [this](int v) { target->ScrollTo(v, vertical->value()); });
}

// Range changes come from layout, which may run inside a paint pass: the
// bars must not scroll the view from there; the view reads the new value.
void HtmlScroll::SetHorizontalRange(int max, int smallStep, int largeStep)
{
    QSignalBlocker block(horizontal);
    // A negative max counts as 0. A shrinking range pulls the value along: at 500 with a new max
    // of 300 the bar goes to 300, and no ScrollTo follows.
    horizontal->setRange(0, max < 0 ? 0 : max);
    // Shown only while the page is wider than the view.
    horizontal->setVisible(max > 0);
    horizontal->setSingleStep(smallStep > 0 ? smallStep : 1);
    horizontal->setPageStep(largeStep > 0 ? largeStep : 1);
}

void HtmlScroll::SetVerticalRange(int max, int smallStep, int largeStep)
{
    QSignalBlocker block(vertical);
    vertical->setRange(0, max < 0 ? 0 : max);
    // A step is at least 1, so the keys and the wheel still move the bar when the layout gives 0.
    vertical->setSingleStep(smallStep > 0 ? smallStep : 1);
    vertical->setPageStep(largeStep > 0 ? largeStep : 1);
}

int HtmlScroll::HorizontalValue() const { return horizontal->value(); }
int HtmlScroll::VerticalValue() const { return vertical->value(); }
int HtmlScroll::VerticalMax() const { return vertical->maximum(); }
int HtmlScroll::HorizontalMax() const { return horizontal->maximum(); }
int HtmlScroll::VerticalSmallStep() const { return vertical->singleStep(); }
int HtmlScroll::VerticalLargeStep() const { return vertical->pageStep(); }
void HtmlScroll::SetVerticalValue(int value) { vertical->setValue(value); }

bool HtmlScroll::ScrollKey(QKeyEvent* event)
{
    // The bar keeps the value within its range. The key counts as used even when the bar is
    // already at its end.
    switch (event->key()) {
    case Qt::Key_Up: vertical->triggerAction(QAbstractSlider::SliderSingleStepSub); return true;
    case Qt::Key_Down: vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd); return true;
    case Qt::Key_Left: horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub); return true;
    case Qt::Key_Right: horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd); return true;
    case Qt::Key_PageUp: vertical->triggerAction(QAbstractSlider::SliderPageStepSub); return true;
    case Qt::Key_PageDown:
    case Qt::Key_Space: vertical->triggerAction(QAbstractSlider::SliderPageStepAdd); return true;
    case Qt::Key_Home: vertical->triggerAction(QAbstractSlider::SliderToMinimum); return true;
    case Qt::Key_End: vertical->triggerAction(QAbstractSlider::SliderToMaximum); return true;
    default: return false;
    }
}

void HtmlScroll::Wheel(QWheelEvent* event)
{
    // A usual wheel notch is 120, which gives 3 small steps: with a step of 16, a value of 100
    // becomes 52. The division drops the remainder, so a delta below 40 either way moves nothing.
    int steps = event->angleDelta().y() / 40;
    if (steps == 0)
        return;
    vertical->setValue(vertical->value() - steps * vertical->singleStep());
}
