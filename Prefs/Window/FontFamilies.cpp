/*
 * Turns a stored family name into the name to request, finds the installed family that request
 * leads to, and chooses a display encoding from a locale's language. UsedFamily goes through
 * HostFamily, while Installed tests the name as given, without that mapping.
 */
#include "Prefs/Window/FontFamilies.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLocale>

#include <cstring>

namespace FontFamilies {

QString HostFamily(const char* stored)
{
    if (!stored || !stored[0] || std::strcmp(stored, "Dutch801 Rm BT") == 0)
        return QStringLiteral("serif");
    if (std::strcmp(stored, "Courier10 BT") == 0)
        return QStringLiteral("monospace");
    return QString::fromUtf8(stored);
}

QString UsedFamily(const char* stored)
{
    // The style hint guides Qt towards a family of the right kind if the generic name itself finds
    // no match.
    QFont font(HostFamily(stored));
    if (font.family() == QLatin1String("serif"))
        font.setStyleHint(QFont::Serif);
    else if (font.family() == QLatin1String("monospace"))
        font.setStyleHint(QFont::TypeWriter);
    // QFont::family gives back the name requested; QFontInfo tells the family actually matched.
    return QFontInfo(font).family();
}

bool Installed(const QString& family) { return QFontDatabase::families().contains(family); }

display_encoding ForLocale(const QLocale& locale)
{
    // Only the language counts, not the script: Serbian gives Cyrillic even for a Latin-script
    // locale.
    switch (locale.language()) {
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Macedonian:
    case QLocale::Serbian:
        return kCyrillic;
    case QLocale::Greek:
        return kGreek;
    case QLocale::Japanese:
        return kJapanese;
    case QLocale::Czech:
    case QLocale::Polish:
    case QLocale::Slovak:
    case QLocale::Slovenian:
    case QLocale::Hungarian:
    case QLocale::Croatian:
    case QLocale::Romanian:
    case QLocale::Bosnian:
        return kCentralEuropean;
    case QLocale::Chinese:
    case QLocale::Korean:
    case QLocale::Arabic:
    case QLocale::Hebrew:
    case QLocale::Thai:
    case QLocale::Hindi:
        return kUnicode;
    default:
        return kWestern;
    }
}

}   // namespace FontFamilies
