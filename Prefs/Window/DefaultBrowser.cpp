/*
 * Makes the desktop entry the default browser in a chain of steps: install the entry if it cannot
 * be located, set it, then read the setting back. Each child process that ends calls the next step
 * through the callback given to Run, so Make returns before the outcome is known. Every path that
 * got past the busy check ends in Answer, which allows the next request.
 */
#include "Prefs/Window/DefaultBrowser.h"

#include "Platform/Core/Diag.h"

#include <QProcess>
#include <QStandardPaths>

DefaultBrowser::DefaultBrowser(QObject* parent) : QObject(parent) {}

void DefaultBrowser::Make()
{
    if (busy)
        return;
    busy = true;
    if (QStandardPaths::locate(QStandardPaths::ApplicationsLocation, kDesktopEntry).isEmpty()) {
        std::string why = "run velnor --install-desktop first";
        if (!installer || !installer(&why)) {
            Answer(QString("The desktop has no entry %1: %2").arg(kDesktopEntry, QString::fromStdString(why)), true);
            return;
        }
    }
    Run({"set", "default-web-browser", kDesktopEntry}, [this](int status, const QString&, const QString& err) {
        if (status != 0) {
            QString reason = !err.isEmpty() ? err
                : status < 0 ? QString("xdg-settings is not installed (Debian package xdg-utils)")
                             : QString("xdg-settings ended with status %1").arg(status);
            Answer("Velnor could not be made the default browser: " + reason, true);
            return;
        }
        // A status of 0 from "set" is not taken as proof: the answer depends on the entry the
        // desktop names when asked again.
        Run({"get", "default-web-browser"}, [this](int status, const QString& out, const QString& err) {
            if (status != 0)
                Answer("xdg-settings cannot tell the default browser: " + (err.isEmpty() ? out : err), true);
            else if (out == kDesktopEntry)
                Answer(QString("Velnor is the default browser (%1)").arg(out), false);
            else
                Answer(QString("The desktop still names %1 as the default browser").arg(out.isEmpty() ? "none" : out),
                    true);
        });
    });
}

void DefaultBrowser::Run(const QStringList& args, std::function<void(int, const QString&, const QString&)> done)
{
    auto* p = new QProcess(this);
    // After a crash the exit code means nothing, so done gets 1, which the callers treat as a
    // failure. The process is the sender here, hence deleteLater rather than delete.
    connect(p, &QProcess::finished, this, [p, done](int code, QProcess::ExitStatus status) {
        p->deleteLater();
        done(status == QProcess::NormalExit ? code : 1, QString::fromUtf8(p->readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p->readAllStandardError()).trimmed());
    });
    // A process that failed to start never emits finished, so done is called from here. Other
    // errors, such as a crash, are followed by finished; handling them here too would call done
    // twice.
    connect(p, &QProcess::errorOccurred, this, [p, done](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        p->deleteLater();
        done(-1, QString(), QString());
    });
    p->start("xdg-settings", args);
}

void DefaultBrowser::Answer(const QString& text, bool failed)
{
    // Cleared before the signal, so that a slot connected to Answered can call Make again.
    busy = false;
    if (failed)
        DiagErr("DefaultBrowser: %s\n", text.toUtf8().constData());
    Q_EMIT Answered(text);
}
