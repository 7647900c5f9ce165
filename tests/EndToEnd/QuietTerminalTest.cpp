// A browser window keeps the terminal it was started from quiet: its
// traces reach standard output only when asked for.
#include "tests/Support/TestPaths.h"
#include "tests/UI/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include <string>

TEST(QuietTerminalTest, AWindowPrintsTracesOnlyWithTrace)
{
    std::string dir = MakeTempDir("velnor-quiet");
    ASSERT_FALSE(dir.empty());
    ScopedRemove cleanup{dir};
    WriteFile(dir + "/page.html", "<html><body><p>drawn words</p></body></html>");
    const QString page = QString::fromStdString("file://" + dir + "/page.html");
    const struct {
        QStringList args;
        bool printed;
    } kCases[] = {
        {{page}, false},
        {{"--trace", "0x02410000", page}, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const std::string config = dir + "/config-" + std::to_string(c.printed);
        QDir().mkpath(QString::fromStdString(config));
        QProcess browser;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(config));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        browser.setProcessEnvironment(env);
        browser.setWorkingDirectory(QString::fromStdString(dir));
        QByteArray out;
        QByteArray err;
        QObject::connect(&browser, &QProcess::readyReadStandardOutput, [&] { out += browser.readAllStandardOutput(); });
        QObject::connect(&browser, &QProcess::readyReadStandardError, [&] { err += browser.readAllStandardError(); });
        browser.start(QString(VELNOR_BINARY_DIR) + "/velnor", c.args);
        ASSERT_TRUE(browser.waitForStarted(5000));
        EXPECT_TRUE(WaitFor([&] { return err.contains("Url changed to " + page.toUtf8()); }, 20000)) << err.toStdString();
        // Time to paint the page, whose words are trace lines.
        WaitFor([] { return false; }, 500);
        browser.terminate();
        ASSERT_TRUE(browser.waitForFinished(10000));
        out += browser.readAllStandardOutput();
        // Standard output is a pipe here, written out at the end; the window
        // says it is shown before it loads anything.
        if (c.printed)
            EXPECT_TRUE(out.contains("attached to window\n")) << out.left(2000).toStdString();
        else
            EXPECT_EQ(out.toStdString(), "");
        EXPECT_TRUE(err.contains("Url changed")) << "standard error keeps its lines";
    }
}
