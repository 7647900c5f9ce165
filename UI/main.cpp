// The entry point: the command line, the application object and its loop;
// or the headless renderer.
#include "Engine/Base/Trace.h"
#include "Engine/Loading/Cookies.h"
#include "Prefs/Model/Pref.h"
#include "UI/Alert.h"
#include "UI/CommandLine.h"
#include "UI/CredentialsDialog.h"
#include "UI/HeadlessFormAsker.h"
#include "UI/HeadlessRunner.h"
#include "UI/QuitSignals.h"
#include "UI/SingleInstance.h"
#include "UI/Velnor.h"
#include "UI/VisitedPages.h"
#include "UI/WindowCookieAsker.h"
#include "UI/WindowFormAsker.h"

#include <QApplication>

#include <cstdio>
#include <ctime>
#include <memory>

int main(int argc, char** argv)
{
    CommandLine options = ParseCommandLine(argc, argv);
    switch (options.mode) {
    case CommandLine::kHelp:
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    case CommandLine::kVersion:
        std::fputs(kVersionText, stdout);
        return 0;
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

    QApplication qapp(argc, argv);
    QApplication::setApplicationName("Velnor");
    QApplication::setApplicationVersion("0.1.0");
    QApplication::setQuitOnLastWindowClosed(false);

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
    Velnor app(nullptr);
    QuitSignals::Install(&app);
    if (headless) {
        // Forms' questions are answered without asking (--file chooses files).
        HeadlessFormAsker forms(options.files);
        FormAsker::Install(&forms);
        HeadlessRunner runner(&app, options);
        runner.Start();
        int status = app.RunUntilQuit();
        FormAsker::Install(nullptr);
        return status;
    }
    WindowFormAsker forms;
    FormAsker::Install(&forms);
    // The pages a person visits go to the Go menu; old ones leave it now.
    VisitedPages::SetRecording(true);
    VisitedPages::Prune(Pref::Default.DaysInGo(), std::time(nullptr));
    // New cookies the preference says to ask about are asked about in a
    // dialog; headless, nobody is asked and they are refused.
    CookiesMgr::Default.SetAsker(std::make_shared<WindowCookieAsker>());
    auto* instance = new SingleInstance(&app);
    instance->Listen(SingleInstance::ServerName());
    if (!location.empty())
        app.CreateWindow(location.c_str());
    int result = app.RunUntilQuit();
    CookiesMgr::Default.SetAsker(nullptr);
    FormAsker::Install(nullptr);
    return result;
}
