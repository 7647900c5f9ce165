#pragma once

// The font families the preferences name and those this machine has. A
// stored family is looked up as given, except the two defaults of the
// settings file ("Dutch801 Rm BT" and "Courier10 BT", which no machine
// here has), which stand for the generic serif and monospace families;
// fontconfig then picks the family drawn with.

#include "Prefs/Model/Pref.h"

#include <QString>

class QLocale;

namespace FontFamilies {

// The family to ask the font system for: "serif", "monospace" or the name.
QString HostFamily(const char* stored);
// The installed family text in the stored family is drawn with.
QString UsedFamily(const char* stored);
// Whether the machine has a family of exactly that name.
bool Installed(const QString& family);

// The display encoding whose fonts suit text of the locale's language.
display_encoding ForLocale(const QLocale& locale);

}   // namespace FontFamilies
