// File > Work Offline: the item switches the browser's online flag, its
// mark follows the flag, and offline a page comes from the cache however
// old while nothing goes to the network.
#include "Engine/Http/ConnectionMgr.h"
#include "Engine/Loading/Cache.h"
#include "Prefs/Model/Pref.h"
#include "UI/VNWindow.h"
#include "tests/Support/TestHttpServer.h"
#include "tests/UI/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPointer>

TEST(WorkOfflineTest, PagesComeFromTheCacheAndNothingFromTheNetwork)
{
    Cache::cache.ClearAll();
    TestHttpServer server;
    // Stale at once: online, every request would go to the server again.
    server.Route("/kept.html", TestHttpResponse::Length("<title>Kept</title><p>kept</p>", "text/html", 200,
        "Cache-Control: max-age=0\r\n"));
    QPointer<VNWindow> window = new VNWindow(QRect(10, 30, 500, 300));
    window->show();
    QAction* item = window->findChild<QAction*>("WorkOfflineItem");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());

    const std::string kept = server.Url("/kept.html");
    window->SetUrl(kept.c_str());
    ASSERT_TRUE(WaitFor([&] { return window->windowTitle().startsWith("Kept"); })) << window->windowTitle().toStdString();
    ASSERT_EQ(server.RequestCount(), 1u);

    item->trigger();
    EXPECT_FALSE(Pref::Default.Online());
    // A page never fetched cannot be shown; the one in the cache is.
    const std::string other = server.Url("/other.html");
    window->SetUrl(other.c_str());
    ASSERT_TRUE(WaitFor([&] { return window->windowTitle().startsWith("Page not loaded"); }))
        << window->windowTitle().toStdString();
    window->SetUrl(kept.c_str());
    EXPECT_TRUE(WaitFor([&] { return window->windowTitle().startsWith("Kept"); })) << window->windowTitle().toStdString();
    EXPECT_EQ(server.RequestCount(), 1u);

    // Another window (or a test) may switch it: the mark is read on opening.
    Pref::Default.SetOnline(true);
    QMenu* file = qobject_cast<QMenu*>(item->parent());
    ASSERT_NE(file, nullptr);
    Q_EMIT file->aboutToShow();
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_FALSE(Pref::Default.Online());
    item->trigger();
    EXPECT_TRUE(Pref::Default.Online());

    delete window.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Cache::cache.ClearAll();
    ConnectionMgr::Default.CloseIdle();
}
