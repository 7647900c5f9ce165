#pragma once

// LoadProgress: the status bar of a window while its page loads. From the
// start of a navigation it says what the exchange is doing and how much of
// the page has come (the frame's FollowArrival, which also draws the page
// as far as it came), then how many of the page's pictures are in
// ("Pictures: 12 of 40"), and at the end "Done in 1.2 s", unless the load
// failed, was stopped or came cut short (the bar then keeps saying so). A
// navigation that shows no page (a download) is followed no further.
//
// Thread: the GUI thread. Owned by its window (a Qt child).

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class HTMLView;
class StatusBarView;

class LoadProgress : public QObject {
    Q_OBJECT
public:
    // How often the status bar and the page follow a load.
    static constexpr int kTickMs = 15;

    LoadProgress(HTMLView* view, StatusBarView* bar, QObject* parent);   // neither owned

    // A navigation starts: the status bar is emptied and the clock starts.
    void Started();
    // The load was stopped: the bar says so and nothing follows.
    void Stopped();
    // Whether a load is still being followed.
    bool Active() const { return timer.isActive(); }
    // One step now (the headless run's last look before it ends).
    void Tick();

private:
    HTMLView* view;        // not owned
    StatusBarView* bar;    // not owned
    QTimer timer;
    QElapsedTimer clock;
    int fetchesAtStart = 0;
    unsigned shownAtStart = 0;
    bool navigating = false;
};
