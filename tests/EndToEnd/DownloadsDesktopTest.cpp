// A download at a desktop: saved, opened with the desktop's program for it
// (the "launch downloaded files" preference), and listed in the Downloads
// window that View > Download Window (Ctrl+Shift+D) opens.
#include "tests/EndToEnd/DesktopSession.h"
#include "tests/Support/TestHttpServer.h"

#include <sys/stat.h>

namespace {

class DownloadsDesktopTest : public DesktopSession {
protected:
    // A stand-in for the desktop's opener, first on the PATH the browser
    // gets: it writes what it was asked to open into opened.txt.
    void InstallOpener()
    {
        std::string bin = dir + "/bin";
        QDir().mkpath(QString::fromStdString(bin));
        WriteFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + dir + "/opened.txt\"\n");
        chmod((bin + "/xdg-open").c_str(), 0755);
        path = std::make_unique<ScopedEnv>("PATH", (bin + ":" + qgetenv("PATH").toStdString()).c_str());
    }
    std::unique_ptr<ScopedEnv> path;
};

}   // namespace

TEST_F(DownloadsDesktopTest, ADownloadIsLaunchedAndListedInTheDownloadsWindow)
{
    ASSERT_TRUE(StartServer("1280x900")) << "Xvfb did not start";
    InstallOpener();
    TestHttpServer server;
    server.Route("/get", TestHttpResponse::Length("%PDF-1.4 a report", "application/octet-stream", 200,
        "Content-Disposition: attachment; filename=\"report.pdf\"\r\n"));
    const std::string saved = dir + "/Downloads/report.pdf";
    Browser* browser = StartBrowser({QString::fromStdString(server.Url("/get"))});
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(WaitForErr(browser, QByteArray("Download saved: ") + saved.c_str())) << browser->err.toStdString();
    EXPECT_EQ(ReadTestFile(saved), "%PDF-1.4 a report");
    EXPECT_TRUE(WaitFor([&] { return ReadTestFile(dir + "/opened.txt") == "file://" + saved + "\n"; }, 20000))
        << "the desktop's program is asked to open it, once: " << ReadTestFile(dir + "/opened.txt");

    QStringList windows;
    ASSERT_TRUE(WaitForWindows(browser, 1, &windows, "^Velnor$"));
    Settle();
    Keys(windows[0], "ctrl+shift+d");
    QStringList downloads;
    ASSERT_TRUE(WaitForWindows(browser, 1, &downloads, "^Downloads$")) << "Ctrl+Shift+D opens the Downloads window";
    Keys(windows[0], "ctrl+shift+d");
    Settle();
    EXPECT_EQ(Windows(browser, "^Downloads$").size(), 1) << "one window, raised again";
    // Closing the browser window leaves the Downloads window; closing it too
    // ends the browser.
    Keys(windows[0], "ctrl+w");
    ASSERT_TRUE(WaitForWindows(browser, 0, &windows, "^Velnor$"));
    EXPECT_EQ(Windows(browser, "^Downloads$").size(), 1);
    Keys(downloads[0], "Escape");
    ASSERT_TRUE(WaitForEnd(browser)) << browser->err.toStdString();
    EXPECT_EQ(browser->process.exitCode(), 0);
}
