#pragma once

// The headless mode: drives one browser window on the offscreen platform.
// Loads the URL, waits until nothing is pending (no navigation waiting, no
// download queued or running, no message or layout queued, in this window
// and in any window its page opened), performs each click (through
// HTMLFrame::Select) and each key step (as key presses sent to the page
// view) in the order given, waiting again after each, writes the page view
// as a PNG of the requested size, and quits through the window's close, so
// the singletons write their files as after a session with a display.

#include "UI/CommandLine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <string>

class QTimer;
class QWidget;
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
    // True when no browser window has anything left to do.
    static bool AllIdle();
    // Sends keys to the view as key presses: a key name ("Return", "Tab",
    // "Backspace", ...) presses that key, any other text types it.
    static void SendKeys(QWidget* view, const std::string& keys);
    // Renders the page view (its visible area) into a PNG file.
    static bool WritePng(VNWindow* window, const char* path, double* milliseconds = nullptr);

private:
    void Poll();
    void Finish(int code);

    Velnor* app;   // not owned
    CommandLine options;
    QPointer<VNWindow> window;
    QTimer* timer;
    QElapsedTimer clock;
    QElapsedTimer phase;
    int idlePolls = 0;
    size_t nextStep = 0;
    bool scrolled = false;
    bool done = false;
};
