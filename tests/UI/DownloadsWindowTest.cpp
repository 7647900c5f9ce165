// The Downloads window and what a window does with a download's notices:
// each download listed newest first with its size and state, its folder
// opened by its button, the status bar kept up, and a saved download
// launched once, only at a desktop and only when the preference says so.
#include "Engine/Loading/DownloadList.h"
#include "Prefs/Model/Pref.h"
#include "UI/DesktopOpening.h"
#include "UI/DownloadsWindow.h"
#include "UI/StatusBarView.h"
#include "UI/Velnor.h"
#include "tests/UI/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>

#include <memory>
#include <string>
#include <vector>

namespace {

// Puts a recorder in place of the desktop opener, so that tests see which URLs would be opened and
// nothing really opens. The launch preference is saved before each test and given back after it.
class DownloadsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDesktopOpener([this](const char* url) {
            opened.push_back(url);
            return true;
        });
        launch = Pref::Default.LaunchDownloaded();
    }
    void TearDown() override
    {
        // The recorder holds a pointer to this fixture, so it must be taken out before the fixture
        // goes.
        InstallDesktopOpener(nullptr);
        Pref::Default.SetLaunchDownloaded(launch);
        if (DownloadsWindow* w = DownloadsWindow::Instance())
            delete w;
    }
    static QString Cell(QTableWidget* t, int row, int column)
    {
        QTableWidgetItem* item = t->item(row, column);
        // A cell that was never filled has no item; it reads as empty text, so a comparison fails
        // instead of crashing.
        return item ? item->text() : QString();
    }

    std::vector<std::string> opened;
    bool launch = true;
};

}   // namespace

TEST_F(DownloadsWindowTest, ListsEachDownloadAndOpensItsFolder)
{
    DownloadList& list = DownloadList::Default;
    int32_t saved = list.Begin("http://files.test/a.zip", "/tmp/dl-test/a.zip", 2048);
    list.Progress(saved, 2048);
    list.End(saved, true, "");
    // A size of -1 means that the total is unknown; the size column then shows only what has
    // arrived, "512 bytes", with no "of".
    int32_t failed = list.Begin("http://files.test/b.iso", "/tmp/dl-test/b.iso", -1);
    list.Progress(failed, 512);
    list.End(failed, false, "the server stopped");
    int32_t coming = list.Begin("http://files.test/c.pdf", "/tmp/dl-test/sub/c.pdf", 10 * 1024 * 1024);
    // 3 * 1024 * 1024 plus half of 1024 * 1024 is 3.5 MB in the window's units of 1024.
    list.Progress(coming, 3 * 1024 * 1024 + 512 * 1024);

    DownloadsWindow* w = DownloadsWindow::Open(nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(DownloadsWindow::Open(nullptr), w) << "one window for the whole browser";
    EXPECT_EQ(w->windowTitle(), "Downloads");
    QTableWidget* t = w->List();
    // The list is shared by the process and may hold downloads of other tests, so the count is
    // only a lower bound. The three made here are the newest and still take rows 0 to 2.
    ASSERT_GE(t->rowCount(), 3);
    // Newest first.
    EXPECT_EQ(Cell(t, 0, 0), "c.pdf");
    EXPECT_EQ(Cell(t, 0, 1), "3.5 MB of 10.0 MB");
    EXPECT_EQ(Cell(t, 0, 2), "Downloading");
    EXPECT_EQ(Cell(t, 1, 0), "b.iso");
    EXPECT_EQ(Cell(t, 1, 1), "512 bytes");
    EXPECT_EQ(Cell(t, 1, 2), "Failed: the server stopped");
    EXPECT_EQ(Cell(t, 2, 0), "a.zip");
    EXPECT_EQ(Cell(t, 2, 1), "2.0 KB");
    EXPECT_EQ(Cell(t, 2, 2), "Saved");

    // The list follows the downloads while it is shown.
    list.Progress(coming, 10 * 1024 * 1024);
    list.End(coming, true, "");
    EXPECT_TRUE(WaitFor([&] { return Cell(t, 0, 2) == "Saved"; }));
    EXPECT_EQ(Cell(t, 0, 1), "10.0 MB");

    // The button is named after the download's id, not its row, so it is found wherever the row
    // stands.
    auto* button = w->findChild<QPushButton*>(QString("download_folder_%1").arg(coming));
    ASSERT_NE(button, nullptr);
    button->click();
    // What is opened is the folder of the file, as a file URL, and not the file itself.
    EXPECT_EQ(opened, std::vector<std::string>{"file:///tmp/dl-test/sub"});
}

TEST_F(DownloadsWindowTest, NoticesKeepTheStatusBarAndLaunchOnlyAtADesktop)
{
    StatusBarView bar;
    DownloadList& list = DownloadList::Default;
    int32_t id = list.Begin("http://files.test/d.txt", "/tmp/dl-test/d.txt", 4096);
    list.Progress(id, 1024);
    DownloadsWindow::Progressed(id, &bar);
    EXPECT_STREQ(bar.Text(), "Downloading d.txt: 1.0 KB of 4.0 KB");
    list.End(id, true, "");

    // Headless (no desktop), nothing is launched.
    Pref::Default.SetLaunchDownloaded(true);
    // The download has ended and the preference is on, but no interactive Velnor exists yet. This
    // notice must not count as the launch either, since the same download is launched further
    // down.
    DownloadsWindow::Progressed(id, &bar);
    EXPECT_STREQ(bar.Text(), "Saved to /tmp/dl-test/d.txt");
    EXPECT_TRUE(opened.empty());

    Velnor app(nullptr);
    app.SetInteractive(true);
    Pref::Default.SetLaunchDownloaded(false);
    DownloadsWindow::Progressed(id, &bar);
    EXPECT_TRUE(opened.empty()) << "the preference is off";
    Pref::Default.SetLaunchDownloaded(true);
    // Two notices for the same finished download must launch it a single time.
    DownloadsWindow::Progressed(id, &bar);
    DownloadsWindow::Progressed(id, &bar);
    EXPECT_EQ(opened, std::vector<std::string>{"file:///tmp/dl-test/d.txt"}) << "once";

    int32_t failed = list.Begin("http://files.test/e.txt", "/tmp/dl-test/e.txt", -1);
    list.End(failed, false, "writing failed: No space left on device");
    // Both conditions for launching still hold here, so the unchanged count shows that a failed
    // download is not opened.
    DownloadsWindow::Progressed(failed, &bar);
    EXPECT_STREQ(bar.Text(), "The download of http://files.test/e.txt failed: writing failed: No space left on device");
    EXPECT_EQ(opened.size(), 1u);
}
