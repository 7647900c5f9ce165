#pragma once

// SIGINT and SIGTERM end the browser through its quit path (every window
// closes, then the settings, cookies and cache are written), instead of
// killing it with those writes lost. The handler only writes a byte to a
// pipe; the GUI thread reads it and asks the application to quit.

#include <QObject>

class QSocketNotifier;
class Velnor;

class QuitSignals : public QObject {
public:
    // Installs the handlers; false when the pipe cannot be made.
    static bool Install(Velnor* app);

private:
    explicit QuitSignals(Velnor* app, int readEnd);
    Velnor* app;   // not owned
    QSocketNotifier* notifier;
};
