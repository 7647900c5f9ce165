/*
 * Keeps one process-wide opener, empty until InstallDesktopOpener sets it, and hands locations to
 * it through OpenOnDesktop.
 */
#include "UI/DesktopOpening.h"

#include "Engine/Base/Trace.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QUrl>

#include <utility>

namespace {
DesktopOpener& Installed()
{
    // Made on first use, so an opener can be installed even while other files' statics are still
    // being set up.
    static DesktopOpener opener;
    return opener;
}
}   // namespace

void InstallDesktopOpener(DesktopOpener opener) { Installed() = std::move(opener); }

DesktopOpener SystemDesktopOpener()
{
    return [](const char* url) {
        // The location is already serialised: its bytes are read as they are.
        QUrl location = QUrl::fromEncoded(QByteArray(url ? url : ""), QUrl::StrictMode);
        if (!location.isValid() || !QDesktopServices::openUrl(location)) {
            DiagErr("velnor: the desktop cannot open %s\n", url ? url : "");
            return false;
        }
        return true;
    };
}

bool OpenOnDesktop(const char* url)
{
    const DesktopOpener& opener = Installed();
    // An empty std::function would throw when called, so it is tested first.
    return opener && url != nullptr && opener(url);
}
