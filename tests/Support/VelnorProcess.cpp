#include "tests/Support/VelnorProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

VelnorRun RunVelnor(const QStringList& args, const std::string& config, const std::string& workDir, int ms)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config));
    // A download never lands in the user's own folder.
    env.insert("XDG_DOWNLOAD_DIR", QString::fromStdString(workDir + "/Downloads"));
    env.remove("QT_QPA_PLATFORM");   // the binary chooses offscreen itself
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(workDir));
    p.start(QString(VELNOR_BINARY_DIR) + "/velnor", args);
    VelnorRun r;
    if (!p.waitForStarted(5000))
        return r;
    QElapsedTimer t;
    t.start();
    // The loop turns events, and QProcess may see the end there: a wait on
    // a process that has finished already would fail until the time runs out.
    while (p.state() != QProcess::NotRunning && !p.waitForFinished(20)) {
        QCoreApplication::processEvents();
        if (t.elapsed() > ms) {
            p.kill();
            p.waitForFinished();
            return r;
        }
    }
    r.finished = true;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}
