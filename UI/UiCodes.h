#pragma once

// The command codes of the browser window: menu items, toolbar buttons and
// the notifications other threads post to it.

#include "Platform/Core/SupportDefs.h"

namespace ui {

constexpr uint32 kNew = FourCC("fnew");
constexpr uint32 kOpenLocation = FourCC("fopl");
constexpr uint32 kOpenFile = FourCC("fopf");
constexpr uint32 kSaveAs = FourCC("fsaa");
constexpr uint32 kClose = FourCC("fclo");
constexpr uint32 kPageSetup = FourCC("fpas");
constexpr uint32 kPrint = FourCC("fpri");
constexpr uint32 kAbout = FourCC("_ABR");
constexpr uint32 kQuit = FourCC("_QRQ");
constexpr uint32 kFind = FourCC("efin");
constexpr uint32 kFindAgain = FourCC("efia");
constexpr uint32 kFindPrevious = FourCC("efip");
constexpr uint32 kCopy = FourCC("ecop");
constexpr uint32 kSelectAll = FourCC("esal");
constexpr uint32 kPrintPreview = FourCC("fprv");
constexpr uint32 kZoomIn = FourCC("vzin");
constexpr uint32 kZoomOut = FourCC("vzou");
constexpr uint32 kZoomReset = FourCC("vzre");
constexpr uint32 kPreferences = FourCC("epre");
constexpr uint32 kShowCookies = FourCC("esco");
constexpr uint32 kClearCookies = FourCC("eclc");
constexpr uint32 kBack = FourCC("Bbac");
constexpr uint32 kForward = FourCC("Bnex");
constexpr uint32 kHome = FourCC("Bhom");
constexpr uint32 kReloadButton = FourCC("Brel");
constexpr uint32 kStop = FourCC("Bsto");
// Escape in the location field: the load stops and the field shows the
// page shown again.
constexpr uint32 kLocationEscape = FourCC("LEsc");
constexpr uint32 kSave = FourCC("Bsav");
constexpr uint32 kSearch = FourCC("gose");
constexpr uint32 kNextPage = FourCC("gonx");       // the page's LINK rel=next
constexpr uint32 kPreviousPage = FourCC("gopv");   // the page's LINK rel=prev
constexpr uint32 kBookmark = FourCC("bose");
constexpr uint32 kAddBookmark = FourCC("boad");
constexpr uint32 kShowBookmarks = FourCC("bosh");
constexpr uint32 kFullScreen = FourCC("vifu");
constexpr uint32 kDownloadWindow = FourCC("vido");
constexpr uint32 kShowHtml = FourCC("viht");
constexpr uint32 kReload = FourCC("vire");
constexpr uint32 kPageStyle = FourCC("vips");
constexpr uint32 kAutoDetect = FourCC("veau");
constexpr uint32 kSetEncoding = FourCC("vese");
constexpr uint32 kForceTableBorders = FourCC("VNTB");
constexpr uint32 kExportFwt = FourCC("EFWT");
constexpr uint32 kNoTableBackground = FourCC("NBGC");
constexpr uint32 kPrintTraces = FourCC("VNTR");   // traces on standard output, on or off
constexpr uint32 kCurrentUrl = FourCC("CURL");
constexpr uint32 kDownloaded = FourCC("ULDD");
constexpr uint32 kEnterUrl = FourCC("EURL");
constexpr uint32 kFontsChanged = FourCC("FoCh");
constexpr uint32 kDropData = FourCC("DATA");
constexpr uint32 kDropMime = FourCC("MIME");
constexpr uint32 kRefsReceived = FourCC("RRCV");

// The platform's panel background colour.
constexpr uint8 kPanelGray = 216;

// The bookmark and history folders read for the Bookmarks and Go menus:
// the browser's own, beside its settings (a user fills them with bookmark
// files or desktop link files).
constexpr const char* kBookmarksFolder = "/boot/home/config/settings/Velnor/Bookmarks";
constexpr const char* kHistoryFolder = "/boot/home/config/settings/Velnor/History";

}   // namespace ui
