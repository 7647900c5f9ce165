#pragma once

#include <QObject>

// With --timing in a window: one line on standard error when a page view
// is first painted with a document in it, giving the wall-clock time (in
// seconds since the epoch) at which that paint begins, so that a
// benchmark can take it from the time it started the command. Watches the
// application's events until then, and nothing after.
class FirstPaintReport : public QObject {
public:
    explicit FirstPaintReport(QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool reported = false;
};
