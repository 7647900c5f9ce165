// Links opened from the page at a desktop: the middle button and the
// context menu's "Open Link in New Window" each open a window, placed
// after the one the link is in, on the link's page.
#include "tests/EndToEnd/DesktopSession.h"

#include <string>

namespace {

class PageToolsDesktopTest : public DesktopSession {};

}   // namespace

TEST_F(PageToolsDesktopTest, MiddleClickAndContextMenuOpenALinkInANewWindow)
{
    ASSERT_TRUE(StartServer("1280x900")) << "Xvfb did not start";
    WriteFile(dir + "/target.html", "<html><head><title>Target</title></head><body><p>the target</p></body></html>");
    // Link text over the whole top of the page, wherever the page starts.
    std::string lines;
    for (int i = 0; i < 12; i++)
        lines += "<font size=7>linklinklinklinklinklinklinklinklinklinklink</font><br>";
    WriteFile(dir + "/links.html", "<html><body><a href=\"target.html\">" + lines + "</a></body></html>");
    const QString page = QString::fromStdString("file://" + dir + "/links.html");
    const QByteArray target = QByteArray::fromStdString("Url changed to file://" + dir + "/target.html");
    Browser* browser = StartBrowser({page});
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(WaitForErr(browser, "Url changed to " + page.toUtf8())) << browser->err.toStdString();
    QStringList windows;
    ASSERT_TRUE(WaitForWindows(browser, 1, &windows));
    const QRect first = Geometry(windows[0]);
    Settle();

    XdoTool({"mousemove", "--window", windows[0], "300", "250"});
    XdoTool({"click", "2"});
    ASSERT_TRUE(WaitForWindows(browser, 2, &windows)) << "the middle button opens a window\n"
                                                      << browser->err.toStdString();
    EXPECT_EQ(Geometry(windows[1]).topLeft(), first.topLeft() + QPoint(30, 30)) << "placed after its source";
    EXPECT_TRUE(WaitForErr(browser, target)) << "on the link's page";
    EXPECT_EQ(Geometry(windows[0]), first) << "the first window stays";

    // Right click: the menu's second item opens the link in a window. (The
    // new window lies over the first: the first comes to the top again.)
    XdoTool({"windowraise", windows[0]});
    Settle();
    XdoTool({"mousemove", "--window", windows[0], "300", "250"});
    XdoTool({"click", "3"});
    Settle();
    for (const char* key : {"Down", "Down", "Return"}) {
        XdoTool({"key", key});
        Settle();
    }
    ASSERT_TRUE(WaitForWindows(browser, 3, &windows)) << "Open Link in New Window\n" << browser->err.toStdString();
    EXPECT_EQ(browser->err.count(target), 2);
}
