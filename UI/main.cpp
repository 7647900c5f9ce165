// The entry point: the command line, the application object and its loop;
// or the headless renderer.
#include "Engine/Base/Trace.h"
#include "Engine/Loading/Cookies.h"
#include "Prefs/Model/Pref.h"
#include "UI/Alert.h"
#include "UI/CommandLine.h"
#include "UI/CredentialsDialog.h"
#include "UI/DesktopEntry.h"
#include "UI/DesktopOpening.h"
#include "UI/FirstPaintReport.h"
#include "UI/HeadlessFormAsker.h"
#include "UI/HeadlessRunner.h"
#include "UI/HistoryLinks.h"
#include "UI/QuitSignals.h"
#include "UI/SharedFiles.h"
#include "UI/SingleInstance.h"
#include "UI/StartupWarmup.h"
#include "UI/Velnor.h"
#include "UI/VisitedPages.h"
#include "UI/WindowCookieAsker.h"
#include "UI/WindowFormAsker.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <ctime>
#include <memory>

namespace {

int InstallDesktop()
{
    std::string folder = DesktopEntry::UserDataFolder();
    std::vector<std::string> written;
    std::string why;
    if (!DesktopEntry::Install(folder, SharedFiles::Executable(), &written, &why)) {
        std::fprintf(stderr, "velnor: cannot install the desktop entry: %s\n", why.c_str());
        return 1;
    }
    for (const std::string& file : written)
        std::printf("%s\n", file.c_str());
    std::printf("velnor: the desktop entry and icons are installed for this user under %s\n", folder.c_str());
    return 0;
}

// Under a sanitizer the run ends through every destructor, so that the leak
// check sees the whole teardown.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kFullTeardown = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kFullTeardown = true;
#else
constexpr bool kFullTeardown = false;
#endif
#else
constexpr bool kFullTeardown = false;
#endif

// The end of a headless run once its picture, settings, cookies and cache
// log are written and its workers stopped: what the destructors would
// still do is hand memory back and join idle library threads, which the
// system does at once when the process ends.
[[noreturn]] void EndProcess(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}

int UninstallDesktop()
{
    std::string folder = DesktopEntry::UserDataFolder();
    int removed = DesktopEntry::Uninstall(folder);
    std::printf("velnor: removed %d files of the desktop entry and icons from %s\n", removed, folder.c_str());
    return 0;
}

}   // namespace

int main(int argc, char** argv)
{
    CommandLine options = ParseCommandLine(argc, argv);
    // Only a browser that ran writes its settings back.
    if (options.mode != CommandLine::kWindow && options.mode != CommandLine::kRender)
        Pref::Default.SkipExitSave();
    switch (options.mode) {
    case CommandLine::kHelp:
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    case CommandLine::kVersion:
        std::fputs(kVersionText, stdout);
        return 0;
    case CommandLine::kInstallDesktop:
        return InstallDesktop();
    case CommandLine::kUninstallDesktop:
        return UninstallDesktop();
    case CommandLine::kError:
        std::fprintf(stderr, "velnor: %s\n%s", options.error.c_str(), kUsage);
        return 2;
    default:
        break;
    }
    bool headless = options.mode == CommandLine::kRender;
    // Without a display: Qt's offscreen platform, chosen before it starts.
    if (headless)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        // Qt would abort without a word the user can act on.
        std::fprintf(stderr, "velnor: no display to open a window on; use --render OUT.png URL to render without one\n");
        return 1;
    }
    if (options.traceGiven)
        enableTrace.store(uint32_t(options.trace));
    // A window's traces go to standard output only when asked for; the
    // headless runner prints them as it always did.
    SetDiagOutEnabled(headless || options.traceGiven);

    auto warmup = std::make_unique<StartupWarmup>();
    QApplication qapp(argc, argv);
    // The warm-up ends before the application object, whatever the return.
    struct WarmupEnd {
        std::unique_ptr<StartupWarmup>& warmup;
        ~WarmupEnd() { warmup.reset(); }
    } warmupEnd{warmup};
    QApplication::setApplicationName("Velnor");
    QApplication::setApplicationVersion(VELNOR_VERSION);
    // The desktop entry this browser is started from (Wayland's app id).
    QGuiApplication::setDesktopFileName("velnor");
    QApplication::setQuitOnLastWindowClosed(false);
    warmup->ApplicationMade();

    std::string location = options.Location();
    if (!headless && SingleInstance::HandOver(SingleInstance::ServerName(), location))
        return 0;

    // Every --pref is checked on a copy first, so a bad one changes nothing.
    {
        Pref trial(Pref::Default);
        for (auto& [key, value] : options.prefs) {
            std::string why;
            if (!trial.SetByKey(key.c_str(), value.c_str(), &why)) {
                std::fprintf(stderr, "velnor: %s\n", why.c_str());
                return 2;
            }
        }
    }
    for (auto& [key, value] : options.prefs)
        Pref::Default.SetByKey(key.c_str(), value.c_str(), nullptr);

    // A server asking for a user name and password: --auth answers, else
    // a window asks in a dialog (a headless run cannot).
    if (options.authGiven)
        InstallFixedCredentials(options.authUser, options.authPassword);
    else if (!headless)
        InstallCredentialsDialog();
    SetAlertsPrinted(headless);
    if (!headless)
        InstallDesktopOpener(SystemDesktopOpener());
    Velnor app(nullptr);
    QuitSignals::Install(&app);
    if (headless) {
        warmup->WaitForFonts();
        // Forms' questions are answered without asking (--file chooses files).
        HeadlessFormAsker forms(options.files);
        FormAsker::Install(&forms);
        HeadlessRunner runner(&app, options);
        runner.Start();
        int status = app.RunUntilQuit();
        FormAsker::Install(nullptr);
        if (!kFullTeardown)
            EndProcess(status);
        return status;
    }
    app.SetInteractive(true);
    WindowFormAsker forms;
    FormAsker::Install(&forms);
    // The pages a person visits go to the Go menu; old ones leave it now.
    VisitedPages::SetRecording(true);
    VisitedPages::Prune(Pref::Default.DaysInGo(), std::time(nullptr));
    // Links to them are :visited for the pages' styles.
    HistoryLinks::Install();
    // New cookies the preference says to ask about are asked about in a
    // dialog; headless, nobody is asked and they are refused.
    CookiesMgr::Default.SetAsker(std::make_shared<WindowCookieAsker>());
    auto* instance = new SingleInstance(&app);
    instance->Listen(SingleInstance::ServerName());
    warmup->WaitForFonts();
    if (options.timing)
        new FirstPaintReport(&qapp);
    if (!location.empty())
        app.CreateWindow(location.c_str());
    int result = app.RunUntilQuit();
    CookiesMgr::Default.SetAsker(nullptr);
    FormAsker::Install(nullptr);
    return result;
}
