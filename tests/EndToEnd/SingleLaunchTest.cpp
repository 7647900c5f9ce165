// Single launch: a second start hands its location to the running browser
// and exits.
#include "tests/Support/TestPaths.h"
#include "tests/UI/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <fstream>
#include <string>

// Both processes get the same environment and working directory, so the second start meets the
// state of the first. The order matters: the first must have shown a.html before the second is
// started.
TEST(SingleLaunchTest, SecondStartHandsItsLocationOver)
{
    std::string dir = MakeTempDir("velnor-single");
    ASSERT_FALSE(dir.empty());
    QDir().mkpath(QString::fromStdString(dir + "/config"));
    std::ofstream(dir + "/a.html") << "<p>first</p>";
    std::ofstream(dir + "/b.html") << "<p>second</p>";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps the settings below the temporary directory, where the last check looks for them.
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir + "/config"));
    // Qt's offscreen platform needs no display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const QString binary = QString(VELNOR_BINARY_DIR) + "/velnor";
    const QString a = QString::fromStdString("file://" + dir + "/a.html");
    const QString b = QString::fromStdString("file://" + dir + "/b.html");

    QProcess first;
    first.setProcessEnvironment(env);
    first.setWorkingDirectory(QString::fromStdString(dir));
    QByteArray firstErr;
    // Reading empties the process's buffer, so the text is gathered in firstErr and both waits
    // below search all that has arrived.
    QObject::connect(&first, &QProcess::readyReadStandardError, [&] { firstErr += first.readAllStandardError(); });
    first.start(binary, {a});
    ASSERT_TRUE(first.waitForStarted(5000));
    // Without this wait the second process could start before the first is ready to take a
    // location.
    ASSERT_TRUE(WaitFor([&] { return firstErr.contains(("Url changed to " + a).toUtf8()); }, 10000))
        << firstErr.toStdString();

    QProcess second;
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(QString::fromStdString(dir));
    second.start(binary, {b});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    // Read after the process has finished, so the text is complete.
    EXPECT_FALSE(second.readAllStandardError().contains("Url changed")) << "the second start opens no window";

    EXPECT_TRUE(WaitFor([&] { return firstErr.contains(("Url changed to " + b).toUtf8()); }, 10000))
        << firstErr.toStdString();
    // A termination signal ends the browser through its quit path: the
    // settings file is written.
    first.terminate();
    // Ends before the file check, because the settings are written on the way out.
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(dir + "/config/Velnor/Velnor")));
}
