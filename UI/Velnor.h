#pragma once

// Velnor: the application object. Starts the process-wide singletons,
// opens browser windows (for the initial URL, for files handed over, or on
// the home page when nothing else opened one) and runs the Qt event loop
// until the last browser window posts '_QRQ'. Its own messages are handled
// on the GUI thread like a window's.
//
// The QApplication is made by the entry point before this object (Qt needs
// it before any widget) and outlives it.

#include "Platform/Core/QtLooper.h"

#include <QObject>

#include <string>

class VNWindow;

class Velnor : public QObject, public BQtLooper {
    Q_OBJECT
public:
    static constexpr const char* kSignature = "application/x-vnd.Velnor";

    // url may be null: no window before the loop runs.
    explicit Velnor(const char* url);
    ~Velnor() override;

    // The running application, or null.
    static Velnor* Instance();

    // A browser window on url (none when null), placed after the browser
    // window used last (VNWindow::Open).
    VNWindow* CreateWindow(const char* url);
    // Opens the start page when no window exists.
    void ReadyToRun();
    // Opens each file of "refs": bookmark files by their URL, HTML files as
    // file:// URLs; any other file gets an alert.
    void RefsReceived(BMessage* message);
    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

    // Browser windows still open (not closing) and their location pop-ups,
    // plus any other window shown (the preferences window).
    int CountWindows() const;
    // Runs ReadyToRun and the event loop until the application quits, then
    // closes what remains and writes the singletons' files. Returns the
    // loop's exit code. (The looper's own Run, which the constructor calls,
    // only starts the message handling.)
    int RunUntilQuit(int exitCode = 0);
    int QuitRequests() const { return quitRequests; }
    // True from the first quit request on: windows closing then do not
    // ask again.
    bool IsQuitting() const { return quitting; }
    // A person uses the windows (not the headless runner, not a test): the
    // window size is remembered and Quit asks before closing several.
    void SetInteractive(bool on) { interactive = on; }
    bool Interactive() const { return interactive; }
    // Set by the headless runner: what exec should return.
    void SetExitCode(int code) { exitCode = code; }

    // The home page (what ReadyToRun opens and Home loads): the one the user
    // set, or while none is set (the built-in default is empty) the start
    // page shipped with the executable, demo/index.html (SharedFiles).
    static std::string StartPage();
    // The same for a home page setting and the executable's folder.
    static std::string HomePageFor(const char* home, const char* appDir);

private:
    int quitRequests = 0;
    bool quitting = false;
    bool interactive = false;
    int exitCode = 0;
};
