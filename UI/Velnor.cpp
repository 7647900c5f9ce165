/*
 * Carries the application from its first window to its shutdown. The constructor publishes the
 * instance and starts the singletons and message handling; RunUntilQuit then enters the Qt loop,
 * where ReadyToRun supplies a start page if no browser window exists. Files handed over arrive as
 * messages and become windows through CreateWindow. QuitRequested closes the windows and ends the
 * loop with the stored exit code, after which RunUntilQuit deletes what is left and stops the
 * singletons.
 */
#include "UI/Velnor.h"

#include "Engine/Base/Trace.h"
#include "Engine/Loading/Singletons.h"
#include "Engine/Reader/DocFormater.h"
#include "Platform/Core/Path.h"
#include "Prefs/Model/Pref.h"
#include "Prefs/Window/PrefWindow.h"
#include "UI/DropDownListWindow.h"
#include "UI/OpenedFile.h"
#include "UI/QuitSignals.h"
#include "UI/SharedFiles.h"
#include "UI/UiCodes.h"
#include "UI/VNWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <cstring>

namespace {
Velnor* theApp = nullptr;
// The placeholder earlier settings files hold as their home page: it
// stands for the shipped start page too.
constexpr const char* kOldDefaultHomePage = "http://velnor.example.org/";
}

// The instance pointer is set first, so Instance() already answers while the singletons start and
// the first window is built.
Velnor::Velnor(const char* url) : BQtLooper("Velnor")
{
    theApp = this;
    StartSingletons();
    BQtLooper::Run();
    if (url)
        CreateWindow(url);
}

Velnor::~Velnor()
{
    QuitSignals::Forget(this);
    Quit();
    if (theApp == this)
        theApp = nullptr;
}

Velnor* Velnor::Instance() { return theApp; }

VNWindow* Velnor::CreateWindow(const char* url) { return VNWindow::Open(nullptr, url); }

std::string Velnor::StartPage() { return HomePageFor(Pref::Default.HomePage(), Pref::Default.AppDir()); }

// An empty home or the old placeholder yields the shipped page when dir holds one. Without it,
// home comes back unchanged: "" stays "", and the placeholder is returned as the address itself.
std::string Velnor::HomePageFor(const char* home, const char* dir)
{
    if (home && home[0] && std::strcmp(home, kOldDefaultHomePage) != 0)
        return home;
    if (dir) {
        std::string demo = SharedFiles::Find("demo/index.html", dir);
        if (!demo.empty())
            return "file://" + demo;
    }
    return home ? home : "";
}

void Velnor::ReadyToRun()
{
    bool any = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<VNWindow*>(w))
            any = true;
    if (!any)
        CreateWindow(StartPage().c_str());
}

void Velnor::RefsReceived(BMessage* message)
{
    entry_ref ref;
    for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++) {
        std::string url;
        FileKind kind = LocationOfFile(ref.Path(), &url);
        // Text files open when dropped on a window, not from the desktop.
        if (kind == FileKind::kBookmark || kind == FileKind::kHtml) {
            // A bookmark or HTML file that gave no URL is passed over without the alert.
            if (!url.empty())
                CreateWindow(url.c_str());
            continue;
        }
        AlertUnknownFile(ref.Path());
    }
}

void Velnor::MessageReceived(BMessage* message)
{
    if (message->what == ui::kAbout) {
        DiagErr("about\n");
        return;
    }
    if (message->what == ui::kRefsReceived) {
        RefsReceived(message);
        return;
    }
    char text[5];
    FourCCMemoryOrder(message->what, text);
    DiagErr("Message received %4s in app\n", text);
    BQtLooper::MessageReceived(message);
}

bool Velnor::QuitRequested()
{
    if (quitting)
        return true;
    // Set before the windows close, so a further request arriving meanwhile returns at once and is
    // not counted.
    quitting = true;
    quitRequests++;
    // Every window still open is asked to close as well.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<VNWindow*>(w); window && !window->IsClosing())
            window->close();
    if (QCoreApplication::instance())
        QCoreApplication::exit(exitCode);
    return true;
}

// A browser window with its location pop-up counts as 2, even while the pop-up is hidden. A pop-up
// whose owner is closing counts as nothing; other widgets must be visible windows or dialogs.
int Velnor::CountWindows() const
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<VNWindow*>(w)) {
            if (!window->IsClosing())
                n++;
        } else if (auto* popup = qobject_cast<DropDownListWindow*>(w)) {
            auto* owner = qobject_cast<VNWindow*>(popup->Owner());
            if (owner && !owner->IsClosing())
                n++;
        } else if (w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog)) {
            n++;
        }
    }
    return n;
}

int Velnor::RunUntilQuit(int code)
{
    exitCode = code;
    // The zero timer fires only once exec runs the loop.
    QTimer::singleShot(0, QCoreApplication::instance(), [this] { ReadyToRun(); });
    int result = QCoreApplication::exec();
    DocFormater::ProcessEnding();
    // Windows closed by the quit are deleted now, stopping their download
    // workers, before the singletons write their files. A preferences window
    // still open goes too, its changes dropped.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<VNWindow*>(w) || qobject_cast<PrefWindow*>(w))
            windows.append(w);
    // Deleting one window may delete another in the list; its QPointer is then null, and deleting
    // null does nothing.
    for (const QPointer<QWidget>& w : windows)
        delete w.data();
    // The loop has ended, so pending deleteLater calls must be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    StopSingletons();
    return result;
}
