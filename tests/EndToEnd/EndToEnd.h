#pragma once

// Helpers of the end-to-end tests: running the real binary (build/velnor)
// with its own settings root and working folder, while the test's event
// loop keeps turning for servers that live in the test process; counting
// the pixels of a picture it wrote.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <functional>
#include <string>

struct ProcessRun {
    int exitCode = -1;
    bool finished = false;   // false: killed after the time given
    std::string out;
    std::string err;
};

inline ProcessRun RunVelnor(const QStringList& args, const std::string& config, const std::string& workDir,
    int ms = 30000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config));
    env.remove("QT_QPA_PLATFORM");   // the binary chooses offscreen itself
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(workDir));
    p.start(QString(VELNOR_BINARY_DIR) + "/velnor", args);
    ProcessRun r;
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

// The pixels of image for which match is true.
inline int CountPixels(const QImage& image, const std::function<bool(QRgb)>& match)
{
    int n = 0;
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++)
            n += match(image.pixel(x, y));
    return n;
}
