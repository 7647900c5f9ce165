#pragma once

// The headless mode: drives one browser window on the offscreen platform.
// Loads the URL, waits until nothing is pending (no navigation waiting, no
// download queued or running, no message or layout queued, in this window
// and in any window its page opened), gives the page's file fields the
// files --file names, performs each click (through HTMLFrame::Select) and
// each key step (as key presses sent to the page view, or to a shortcut of
// the window the page does not claim) in the order given, waiting again
// after each, writes the page view
// as a PNG of the requested size, and quits through the window's close, so
// the singletons write their files as after a session with a display.
//
// A location that is no page is saved to the download folder: its path is
// printed on standard output and the run exits 0 (1 when the download
// failed).
//
// With --pref-window settings, once the clicks and keys are done it posts the
// window's preferences command ('epre'), sets the controls of the dialog
// that opens, presses its OK and waits again before the picture.
//
// Each --shot-at writes the page view as it is at its time, whatever has
// arrived (the run waits for the last of them), and each status-bar text
// is written to standard error as it appears.
//
// At --timeout the run ends whatever is still loading or running (a script
// then running is stopped, and no other starts): the picture shows what
// had arrived, and the exit status is 1.

#include "UI/CommandLine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <chrono>
#include <string>
#include <vector>

class HTMLView;
class QTimer;
class QWidget;
class Velnor;
class VNWindow;

class HeadlessRunner : public QObject {
    Q_OBJECT
public:
    HeadlessRunner(Velnor* app, const CommandLine& options);

    // Opens the window and starts polling; Velnor::RunUntilQuit then runs the loop.
    void Start();
    // True when the window has nothing left to do.
    static bool Idle(VNWindow* window);
    // True when no browser window has anything left to do.
    static bool AllIdle();
    // Sends keys to the view as key presses: a key name as Qt writes it
    // ("Return", "Tab", "Down", "Ctrl+Left", ...) presses that key, which a
    // shortcut of the window takes unless the page claims it; any other
    // text types it, character by character.
    static void SendKeys(QWidget* view, const std::string& keys);
    // Renders the page view (its visible area) into a PNG file.
    static bool WritePng(VNWindow* window, const char* path, double* milliseconds = nullptr);

private:
    void Poll();
    // A drag of the left button between two document points.
    static void Drag(HTMLView* view, QPoint from, QPoint to);
    // --text, --pdf, --copy; false when one could not be written.
    bool WriteOutputs();
    // One step of the preferences: false when it is still under way (or
    // failed, with Finish already called), true when there is nothing (more)
    // to do.
    bool PreferencesDone();
    void Finish(int code);
    // Writes each --shot-at picture whose time has come (all: every one
    // not yet written).
    void TakeShots(bool all);
    // With --timing: when the first screen of the page was painted.
    void ReportFirstScreen();
    // Prints the path of each download saved on standard output, one a
    // line; true when one failed (or never ended).
    static bool ReportDownloads();
    // With --timing: pointer moves and clicks at points over the whole
    // page, the slowest and the median.
    void TimeGestures(HTMLView* view);

    Velnor* app;   // not owned
    CommandLine options;
    QPointer<VNWindow> window;
    QTimer* timer;
    QElapsedTimer clock;
    QElapsedTimer phase;
    QElapsedTimer sincePoll;     // since the last poll
    double longestPause = 0;     // ms the loop went without polling, beyond the period
    int idlePolls = 0;
    size_t nextStep = 0;
    bool scrolled = false;
    enum class PrefStage { NotOpened, Asked, Done } prefStage = PrefStage::NotOpened;
    bool done = false;
    bool refused = false;   // the location was refused as invalid: exit 1
    bool filesGiven = false;   // --file has been applied
    std::vector<bool> shotTaken;   // per --shot-at
    bool shotFailed = false;
    std::chrono::steady_clock::time_point start;
};
