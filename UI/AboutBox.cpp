/*
 * Builds the About text from the program's version and licence and the versions its libraries
 * report at run time, and shows it in a modal message box.
 */
#include "UI/AboutBox.h"

#include <QMessageBox>
#include <QtGlobal>

#include <openssl/crypto.h>
#include <zlib.h>

#ifndef VELNOR_LICENSE
// Shown when the build defines no licence.
#define VELNOR_LICENSE "unknown"
#endif

namespace AboutBox {

QString Text()
{
    struct Library {
        QString name;
        QString version;
        const char* licence;
        const char* use;
    };
    const Library kLibraries[] = {
        {"Qt", qVersion(), "LGPL-3.0", "windows, fonts, pictures and page scripts"},
        {"OpenSSL", OpenSSL_version(OPENSSL_VERSION), "Apache-2.0", "secure connections"},
        {"zlib", zlibVersion(), "Zlib", "compressed data"},
    };
    QString text = QString("<h3>Velnor %1</h3><p>A small, fast graphical web browser.</p>"
                           "<p>Licence: %2</p><p>Built on:</p><ul>")
                       .arg(VELNOR_VERSION, VELNOR_LICENSE);
    // The four-argument arg() fills every place in one pass, so a "%1" inside a value would not be
    // replaced again.
    for (const Library& l : kLibraries)
        text += QString("<li>%1 %2 (%3): %4</li>").arg(l.name, l.version.toHtmlEscaped(), l.licence, l.use);
    return text + "</ul>";
}

void Show(QWidget* parent)
{
    QMessageBox box(QMessageBox::NoIcon, "About Velnor", Text(), QMessageBox::Ok, parent);
    box.setObjectName("about_box");
    // Set explicitly so the markup is rendered without relying on detection.
    box.setTextFormat(Qt::RichText);
    box.exec();
}

}   // namespace AboutBox
