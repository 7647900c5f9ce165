// What the shell shows of cookies: Edit > Cookies... (the cookies of each
// site, with delete), Edit > Clear Cookies, and the question the Ask
// preference puts, answered, unanswered and asked where no one can wait.
#include "Engine/Loading/Cookies.h"
#include "UI/CookieQuestionDialog.h"
#include "UI/CookiesWindow.h"
#include "UI/UiCodes.h"
#include "UI/VNWindow.h"
#include "UI/WindowCookieAsker.h"
#include "tests/UI/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include <future>
#include <thread>

namespace {

// Looks at top-level widgets only and skips hidden ones, so a dialog that is closed but not yet
// deleted counts as gone. Gives null when there is none, which lets the tests wait for a window to
// appear or to vanish.
template <typename T>
T* Shown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// Each test starts with three cookies of two sites in CookiesMgr::Default, which the whole process
// shares, and TearDown empties it again. Windows may be made with new and left open by a test, as
// TearDown deletes them.
class CookieWindowsTest : public testing::Test {
protected:
    void SetUp() override
    {
        CookiesMgr::Default.Clear();
        const int64_t now = int64_t(std::time(nullptr));
        // One cookie without an age and one that lasts 600 seconds, so that both wordings of the
        // expiry column appear.
        for (const char* v : {"a=1; Path=/", "b=2; Max-Age=600; Path=/"})
            CookiesMgr::Default.SetFromHttp({"www.example.com", "/", false}, v, now);
        CookiesMgr::Default.SetFromHttp({"shop.example.org", "/", false}, "c=3; Path=/", now);
    }
    void TearDown() override
    {
        // A dialog may be a window's child: it goes with the window.
        QList<QPointer<QWidget>> open;
        // The windows are collected first and deleted afterwards. Deleting a window also deletes
        // its child dialogs, whose QPointer then turns null, and deleting null does nothing; plain
        // pointers would be deleted twice.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CookiesWindow*>(w) || qobject_cast<CookieQuestionDialog*>(w) || qobject_cast<VNWindow*>(w))
                open.append(w);
        for (const QPointer<QWidget>& w : open)
            delete w.data();
        CookiesMgr::Default.Clear();
        CookiesMgr::Default.RemoveSite("example.net");
    }
    // Joins the one-letter names in the order of the manager, so "ac" means that b is gone and the
    // other two remain.
    static std::string Names()
    {
        std::string s;
        for (const Cookie& c : CookiesMgr::Default.Cookies())
            s += c.name;
        return s;
    }
};

CookieQuestion Question()
{
    CookieQuestion q;
    q.site = "example.net";
    q.host = "www.example.net";
    q.name = "track";
    // Longer than the 60 characters the dialog shows, so that the cut can be tested.
    q.value = std::string(100, 'v');
    q.domain = "www.example.net";
    q.path = "/";
    q.session = true;
    return q;
}

}   // namespace

TEST_F(CookieWindowsTest, EditMenuListsCookiesPerSiteDeletesAndClears)
{
    auto* window = new VNWindow(QRect(10, 30, 600, 400));
    window->show();
    window->FindItem(ui::kShowCookies)->trigger();
    ASSERT_TRUE(WaitFor([] { return Shown<CookiesWindow>() != nullptr; }));
    CookiesWindow* cookies = Shown<CookiesWindow>();
    auto* list = cookies->findChild<QTreeWidget*>("cookie_list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "example.com (2 cookies)");
    EXPECT_EQ(list->topLevelItem(1)->text(0), "example.org (1 cookie)");
    QTreeWidgetItem* b = list->topLevelItem(0)->child(1);
    EXPECT_EQ(b->text(0), "b");
    EXPECT_EQ(b->text(1), "www.example.com");
    // The date depends on when the test runs, so only the first digit of the year is compared.
    EXPECT_TRUE(b->text(3).startsWith("until 2")) << b->text(3).toStdString();
    EXPECT_EQ(list->topLevelItem(0)->child(0)->text(3), "until you quit");

    // One cookie, then a whole site.
    list->setCurrentItem(b);
    cookies->findChild<QPushButton*>("cookie_delete")->click();
    EXPECT_EQ(Names(), "ac");
    // With a site's row selected, the same button deletes all cookies of that site. The row is
    // fetched anew because the list has changed since the first deletion.
    list->setCurrentItem(list->topLevelItem(1));
    cookies->findChild<QPushButton*>("cookie_delete")->click();
    EXPECT_EQ(Names(), "a");
    EXPECT_EQ(list->topLevelItemCount(), 1);

    window->FindItem(ui::kClearCookies)->trigger();
    EXPECT_TRUE(WaitFor([] { return Names().empty(); }));
}

TEST_F(CookieWindowsTest, TheQuestionNamesTheCookieAndItsAnswerComesBack)
{
    WindowCookieAsker asker;
    bool remember = false;
    // Ask blocks until there is an answer, so it runs on another thread while this one shows the
    // dialog and presses its buttons. That thread writes remember, which is therefore read only
    // after get() has returned.
    auto answer = std::async(std::launch::async, [&] { return asker.Ask(Question(), &remember); });
    ASSERT_TRUE(WaitFor([] { return Shown<CookieQuestionDialog>() != nullptr; }));
    CookieQuestionDialog* dialog = Shown<CookieQuestionDialog>();
    QString text = dialog->findChild<QLabel*>("cookie_text")->text();
    EXPECT_TRUE(text.startsWith("www.example.net wants to set a cookie.")) << text.toStdString();
    EXPECT_TRUE(text.contains("Site: example.net"));
    EXPECT_TRUE(text.contains("Cookie: track = " + QString(60, 'v') + QChar(0x2026)));
    EXPECT_TRUE(text.contains("Kept: until you quit"));
    dialog->findChild<QCheckBox*>("cookie_remember")->setChecked(true);
    dialog->findChild<QPushButton*>("cookie_accept")->click();
    // A wait of zero only polls, so this thread stays free for events; get() at this point could
    // block it.
    ASSERT_TRUE(WaitFor([&] { return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(answer.get(), CookieAnswer::kAccept);
    EXPECT_TRUE(remember);
}

TEST_F(CookieWindowsTest, AQuestionNobodyAnswersIsTakenBackAndRefused)
{
    WindowCookieAsker asker(300);
    // Starts as true, so the check below proves that an unanswered question resets it.
    bool remember = true;
    auto answer = std::async(std::launch::async, [&] { return asker.Ask(Question(), &remember); });
    ASSERT_TRUE(WaitFor([] { return Shown<CookieQuestionDialog>() != nullptr; }));
    ASSERT_TRUE(WaitFor([&] { return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(answer.get(), CookieAnswer::kReject);
    EXPECT_FALSE(remember);
    // The answer may arrive before the dialog is gone, hence another wait.
    EXPECT_TRUE(WaitFor([] { return Shown<CookieQuestionDialog>() == nullptr; }));

    // On the window's own thread nobody could answer while it waits.
    testing::internal::CaptureStderr();
    // Called directly on the thread that would have to show the dialog and take the click. It must
    // refuse without waiting, as waiting here would block the very events that bring the answer.
    EXPECT_EQ(asker.Ask(Question(), &remember), CookieAnswer::kReject);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("refused: asked where no answer can be waited for"),
        std::string::npos);
}
