#pragma once

// The headless mode: drives one browser window on the offscreen platform.
// Loads the URL, waits until nothing is pending (no navigation waiting, no
// download queued or running, no message or layout queued), performs each
// click through HTMLFrame::Select and waits again, writes the page view as
// a PNG of the requested size, and quits through the window's close, so
// the singletons write their files as after a session with a display.
//
// With --pref-window settings, once the clicks are done it posts the
// window's preferences command ('epre'), sets the controls of the dialog
// that opens, presses its OK and waits again before the picture.

#include "UI/CommandLine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QTimer;
class Velnor;
class VNWindow;

class HeadlessRunner : public QObject {
    Q_OBJECT
public:
    HeadlessRunner(Velnor* app, const CommandLine& options);

    // Opens the window and starts polling; Velnor::Run then runs the loop.
    void Start();
    // True when the window has nothing left to do.
    static bool Idle(VNWindow* window);
    // Renders the page view (its visible area) into a PNG file.
    static bool WritePng(VNWindow* window, const char* path, double* milliseconds = nullptr);

private:
    void Poll();
    // One step of the preferences: false when it is still under way (or
    // failed, with Finish already called), true when there is nothing (more)
    // to do.
    bool PreferencesDone();
    void Finish(int code);

    Velnor* app;   // not owned
    CommandLine options;
    QPointer<VNWindow> window;
    QTimer* timer;
    QElapsedTimer clock;
    QElapsedTimer phase;
    QElapsedTimer sincePoll;     // since the last poll
    double longestPause = 0;     // ms the loop went without polling, beyond the period
    int idlePolls = 0;
    size_t nextClick = 0;
    bool scrolled = false;
    enum class PrefStage { NotOpened, Asked, Done } prefStage = PrefStage::NotOpened;
    bool done = false;
};
