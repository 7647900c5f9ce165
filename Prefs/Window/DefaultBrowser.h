#pragma once

// "Make Velnor the default browser": asks the desktop, through xdg-settings
// (xdg-utils), to open web pages with the desktop entry velnor.desktop, then
// asks which entry it now uses, and reports an answer in words. When the
// entry is not installed where the desktop looks (XDG_DATA_HOME and
// XDG_DATA_DIRS), the installer the dialog's opener gives puts it there
// first. xdg-settings runs as a child process; the event loop keeps
// turning meanwhile. Thread: the GUI thread.

#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QProcess;

class DefaultBrowser : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kDesktopEntry = "velnor.desktop";

    explicit DefaultBrowser(QObject* parent = nullptr);

    // Installs the user's desktop entry; false with the reason. May be empty.
    void SetEntryInstaller(std::function<bool(std::string* why)> install) { installer = std::move(install); }
    // Starts the request; Answered follows (once), unless one is under way.
    void Make();
    bool Busy() const { return busy; }

Q_SIGNALS:
    void Answered(const QString& text);

private:
    // Runs xdg-settings with args; then calls done with its exit status
    // (-1 when it could not run) and its trimmed output.
    void Run(const QStringList& args, std::function<void(int, const QString&, const QString&)> done);
    void Answer(const QString& text, bool failed);

    std::function<bool(std::string*)> installer;
    bool busy = false;
};
