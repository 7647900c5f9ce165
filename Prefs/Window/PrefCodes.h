#pragma once

// The message codes of the preferences window: its two buttons, the
// controls of its tabs, and the notice it posts to every window when it
// closes. A tab control's code starts with 'p' and the tab's letter: 'g'
// General, 'd' Display, 'c' Connections and Cache, 's' Security.

#include "Platform/Core/SupportDefs.h"

namespace prefs {

constexpr uint32 kOk = 0;
constexpr uint32 kCancel = FourCC("_CNC");
// Posted to every window when the preferences window closes: redraw with
// the fonts now in force.
constexpr uint32 kFontsChanged = FourCC("FoCh");

// General
constexpr uint32 kHomePage = FourCC("pghp");
constexpr uint32 kSearchPage = FourCC("pgsp");
constexpr uint32 kDownloadDirectory = FourCC("pgdd");
constexpr uint32 kCloneWindow = FourCC("pgcw");
constexpr uint32 kOpenHomePage = FourCC("pgoh");
constexpr uint32 kOpenBlankPage = FourCC("pgob");
constexpr uint32 kCookieAccept = FourCC("pgca");
constexpr uint32 kCookieReject = FourCC("pgcr");
constexpr uint32 kCookieAsk = FourCC("pgck");
constexpr uint32 kLaunchDownloaded = FourCC("pgal");
constexpr uint32 kDaysInGo = FourCC("pgdg");
constexpr uint32 kSearchChoice = FourCC("pgsc");         // int32 "value": the index of the choice
constexpr uint32 kMakeDefaultBrowser = FourCC("pgdb");

// Display
constexpr uint32 kForEncoding = FourCC("pden");   // int32 "encoding"
constexpr uint32 kFontFamily = FourCC("pdpf");    // string "family"
constexpr uint32 kFontSize = FourCC("pdps");      // int8 "size"
constexpr uint32 kFontMinSize = FourCC("pdpm");
constexpr uint32 kFixedFontFamily = FourCC("pdff");
constexpr uint32 kFixedFontSize = FourCC("pdfs");
constexpr uint32 kFixedFontMinSize = FourCC("pdfm");
constexpr uint32 kShowImages = FourCC("pdsi");
constexpr uint32 kShowBgImages = FourCC("pdsb");
constexpr uint32 kShowAnimations = FourCC("pdsa");
constexpr uint32 kUnderlineLinks = FourCC("pdul");
constexpr uint32 kHaikuErrors = FourCC("pdhe");
constexpr uint32 kUseFonts = FourCC("pduf");
constexpr uint32 kUseBgColors = FourCC("pdbc");
constexpr uint32 kUseFgColors = FourCC("pdfc");
constexpr uint32 kPlaySounds = FourCC("pdso");
constexpr uint32 kFlickerFree = FourCC("pdfl");
constexpr uint32 kUseStyleSheets = FourCC("pdss");

// Connections
constexpr uint32 kEnableProxies = FourCC("pcep");
constexpr uint32 kHttpProxyName = FourCC("pchu");
constexpr uint32 kHttpProxyPort = FourCC("pchp");
constexpr uint32 kFtpProxyName = FourCC("pcfu");
constexpr uint32 kFtpProxyPort = FourCC("pcfp");
constexpr uint32 kMaxConnections = FourCC("pcmc");

// Cache
constexpr uint32 kCacheLocation = FourCC("pclo");
constexpr uint32 kRefreshCache = FourCC("pcre");   // int32 "value"
constexpr uint32 kCacheSize = FourCC("pcsz");
constexpr uint32 kClearNow = FourCC("pccn");

// Security
constexpr uint32 kUnsecureFormWarning = FourCC("psws");   // int32 "value"
constexpr uint32 kWarnEnterSecureSite = FourCC("pses");
constexpr uint32 kWarnLeaveSecureSite = FourCC("psls");

}   // namespace prefs
