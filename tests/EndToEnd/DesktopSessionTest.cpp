// The real binary on a virtual X server, driven by synthetic key presses:
// what a person does at a desktop.
#include "tests/Support/TestPaths.h"
#include "tests/UI/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <string>

namespace {

// xdotool with args on display; its standard output, trimmed.
QString XdoTool(const QString& display, const QStringList& args, bool* ok = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start("xdotool", args);
    // The order matters: waitForFinished gives false after ten seconds or if xdotool could not be
    // started, and the exit code means something only once the process has ended without a crash.
    bool done = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The browser's windows that are shown.
QStringList ShownWindows(const QString& display, qint64 pid)
{
    QString out = XdoTool(display, {"search", "--onlyvisible", "--pid", QString::number(pid), "--name", "."});
    // Splitting an empty string gives a list with one empty entry, which the test would count as
    // one shown window; no output must therefore become an empty list.
    return out.isEmpty() ? QStringList() : out.split('\n');
}

class DesktopSessionTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // This runs after a failed ASSERT too. The browser is a local of the test body, so it is
        // already gone when its X server is ended here. A skipped test never started the server,
        // and nothing is done.
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            server.waitForFinished(5000);
        }
    }
    // Starts Xvfb on a display it finds free itself; the display's name,
    // or empty.
    QString StartServer()
    {
        // The 1 after -displayfd is the descriptor to which Xvfb writes the number it chose: its
        // standard output, which is read below.
        server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        if (!server.waitForStarted(5000))
            return {};
        QByteArray number;
        // The number may come in pieces, so only the newline says it is complete: of "12\n" a
        // first read could hold just "1". A server that has ended stops the wait early.
        WaitFor([&] {
            number += server.readAllStandardOutput();
            return number.contains('\n') || server.state() == QProcess::NotRunning;
        }, 10000);
        number = number.trimmed();
        return number.isEmpty() ? QString() : ":" + QString::fromUtf8(number);
    }
    QProcess server;
};

}   // namespace

TEST_F(DesktopSessionTest, QuitWithTwoWindowsEndsTheBrowserAndWritesItsSettings)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "Xvfb or xdotool is not installed (Debian packages xvfb and xdotool)";
    QString display = StartServer();
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";

    std::string dir = MakeTempDir("velnor-desktop");
    ASSERT_FALSE(dir.empty());
    // Declared before browser and so destroyed after it: when an ASSERT leaves the test, the
    // browser process is killed before the folder it works in is cleaned up.
    ScopedRemove cleanup{dir};
    QDir().mkpath(QString::fromStdString(dir + "/config"));
    WriteFile(dir + "/page.html", "<html><body><p>a page on a desktop</p></body></html>");
    QProcess browser;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir + "/config"));
    // With either variable inherited from the caller, Qt could choose another platform than X, and
    // xdotool would find no window on this display.
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");
    browser.setProcessEnvironment(env);
    browser.setWorkingDirectory(QString::fromStdString(dir));
    QByteArray err;
    QObject::connect(&browser, &QProcess::readyReadStandardError, [&] { err += browser.readAllStandardError(); });
    browser.start(QString(VELNOR_BINARY_DIR) + "/velnor", {QString::fromStdString("file://" + dir + "/page.html")});
    ASSERT_TRUE(browser.waitForStarted(5000));
    ASSERT_TRUE(WaitFor([&] { return err.contains("Url changed to file://"); }, 20000)) << err.toStdString();

    QStringList windows;
    // The predicate stores each list it gets, so after the wait windows holds the one that
    // satisfied it and windows[0] is valid.
    ASSERT_TRUE(WaitFor([&] { return (windows = ShownWindows(display, browser.processId())).size() == 1; }, 10000));
    // No window manager: the keyboard goes where the focus is put.
    XdoTool(display, {"windowfocus", "--sync", windows[0]});
    XdoTool(display, {"key", "ctrl+n"});
    ASSERT_TRUE(WaitFor([&] { return (windows = ShownWindows(display, browser.processId())).size() == 2; }, 10000))
        << "Ctrl+N opens a second window";

    // The list now holds both windows in no known order. Either will do, since Ctrl+Q in one has
    // to end both.
    XdoTool(display, {"windowfocus", "--sync", windows[0]});
    XdoTool(display, {"key", "ctrl+q"});
    bool ended = WaitFor([&] { return browser.state() == QProcess::NotRunning; }, 20000);
    // The result is kept in ended before the kill, after which the state would be NotRunning in
    // any case.
    if (!ended) {
        browser.kill();
        browser.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "Ctrl+Q ends the browser, not one window\n" << err.toStdString();
    EXPECT_EQ(browser.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(browser.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(dir + "/config/Velnor/Velnor"))) << "the settings are written";
}
