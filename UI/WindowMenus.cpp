/*
 * Builds a window's menu bar and turns a chosen item into a posted message. AddItem puts each
 * BMessage in itemMessages and its index in the action's data; the trigger handler and FindItem
 * both get back to the message through ItemMessage. Entries listed from folders bypass that table:
 * AddBookmarkItem binds the url into the handler instead, as the two Refill methods run at every
 * opening. The marks for Work Offline, Page Style and the Debug items are set from shared state
 * again whenever their menu is about to show.
 */
#include "UI/WindowMenus.h"

#include "Engine/Base/Trace.h"
#include "Platform/Core/Looper.h"
#include "Platform/Core/Path.h"
#include "Prefs/Model/Pref.h"
#include "UI/BookmarkMenu.h"
#include "UI/QuitQuestion.h"
#include "UI/UiCodes.h"
#include "UI/Velnor.h"
#include "UI/VisitedPages.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <string>

namespace {

// One row of the encoding menu: the number is both sent in the "encoding" field of the item's
// message and compared with the preference to set the first mark.
struct EncodingItem {
    const char* label;
    int32 encoding;
};

// The rows are in menu order, not number order. The numbers must be those Pref::Default.Encoding()
// uses, and each may appear once, or two items would start out marked.
const EncodingItem kEncodings[] = {
    {"Central European (ISO 8859-2)", 1},
    {"Cyrillic (ISO 8859-5)", 4},
    {"Cyrillic (KOI8-R)", 16},
    {"Cyrillic (MS-DOS 866)", 18},
    {"Cyrillic (Windows 1251)", 17},
    {"Greek (ISO 8859-7)", 6},
    {"Japanese (Auto Detect)", 13},
    {"Japanese (Shift-JIS)", 11},
    {"Japanese (EUC)", 12},
    {"Unicode", 15},
    {"Western (ISO 8859-1)", 0},
    {"Western (Mac Roman)", 10},
};

// Control plus the key, with Shift added on request: Cmd(Qt::Key_P, true) is Control+Shift+P.
QKeySequence Cmd(int key, bool shift = false)
{
    QKeyCombination combination(shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier, Qt::Key(key));
    return QKeySequence(combination);
}

// A page title as a menu label: "&" stays a letter, and a long title is cut.
QString MenuLabel(const char* title)
{
    constexpr int kMaxLabel = 80;
    QString label = QString::fromUtf8(title ? title : "");
    // A title of 100 characters keeps its first 79 and gains the ellipsis, which makes 80.
    if (label.size() > kMaxLabel)
        label = label.left(kMaxLabel - 1) + QChar(0x2026);
    // Doubled after the cut, so that the cut cannot split a pair and leave a lone "&" that marks a
    // mnemonic.
    return label.replace('&', "&&");
}

}   // namespace

WindowMenus::WindowMenus(QMenuBar* b, BLooper* w, QWidget* parent) : QObject(parent), bar(b), window(w)
{
    bar->setObjectName("MenuBar");
    // Makes a new message for each item; AddItem takes ownership of it.
    auto msg = [](uint32 code) { return new BMessage(code); };

    QMenu* file = bar->addMenu("File");
    AddItem(file, "New", msg(ui::kNew), Cmd(Qt::Key_N));
    AddItem(file, "Open Location...", msg(ui::kOpenLocation), Cmd(Qt::Key_L));
    AddItem(file, "Open File...", msg(ui::kOpenFile), Cmd(Qt::Key_O));
    file->addSeparator();
    AddItem(file, "Save As...", msg(ui::kSaveAs), Cmd(Qt::Key_S));
    AddItem(file, "Close", msg(ui::kClose), Cmd(Qt::Key_W));
    file->addSeparator();
    AddItem(file, "Page Setup...", msg(ui::kPageSetup), Cmd(Qt::Key_P, true));
    AddItem(file, "Print Preview...", msg(ui::kPrintPreview));
    AddItem(file, "Print...", msg(ui::kPrint), Cmd(Qt::Key_P));
    file->addSeparator();
    // Pages come from the cache alone, whatever their age, and nothing goes
    // to the network; the flag is the whole browser's, so the mark is read
    // again each time the menu opens.
    QAction* offline = file->addAction("Work Offline");
    offline->setObjectName("WorkOfflineItem");
    offline->setCheckable(true);
    offline->setChecked(!Pref::Default.Online());
    // Connected to triggered, not toggled: the setChecked in the aboutToShow handler then
    // refreshes the mark without writing the preference back. The mark is the opposite of the
    // online flag, hence both negations.
    connect(offline, &QAction::triggered, this, [](bool on) { Pref::Default.SetOnline(!on); });
    connect(file, &QMenu::aboutToShow, offline, [offline] { offline->setChecked(!Pref::Default.Online()); });
    file->addSeparator();
    AddItem(file, "Quit", msg(ui::kQuit), Cmd(Qt::Key_Q));

    QMenu* edit = bar->addMenu("Edit");
    AddItem(edit, "Copy", msg(ui::kCopy), Cmd(Qt::Key_C));
    AddItem(edit, "Select All", msg(ui::kSelectAll), Cmd(Qt::Key_A));
    edit->addSeparator();
    AddItem(edit, "Find...", msg(ui::kFind), Cmd(Qt::Key_F));
    QAction* again = AddItem(edit, "Find Again", msg(ui::kFindAgain), Cmd(Qt::Key_G));
    // setShortcuts replaces the whole list, so the first shortcut has to be named again beside the
    // added one.
    again->setShortcuts({Cmd(Qt::Key_G), QKeySequence(Qt::Key_F3)});
    QAction* previous = AddItem(edit, "Find Previous", msg(ui::kFindPrevious), Cmd(Qt::Key_G, true));
    previous->setShortcuts({Cmd(Qt::Key_G, true), QKeySequence(Qt::ShiftModifier | Qt::Key_F3)});
    edit->addSeparator();
    AddItem(edit, "Preferences...", msg(ui::kPreferences));
    AddItem(edit, "Cookies...", msg(ui::kShowCookies));
    AddItem(edit, "Clear Cookies", msg(ui::kClearCookies));

    goMenu = bar->addMenu("Go");
    QAction* back = AddItem(goMenu, "Back", msg(ui::kBack), Cmd(Qt::Key_Left));
    back->setShortcuts({Cmd(Qt::Key_Left), QKeySequence(Qt::AltModifier | Qt::Key_Left)});
    QAction* forward = AddItem(goMenu, "Forward", msg(ui::kForward), Cmd(Qt::Key_Right));
    forward->setShortcuts({Cmd(Qt::Key_Right), QKeySequence(Qt::AltModifier | Qt::Key_Right)});
    AddItem(goMenu, "Home", msg(ui::kHome), Cmd(Qt::Key_H));
    AddItem(goMenu, "Search", msg(ui::kSearch), Cmd(Qt::Key_S, true));
    // The pages the page itself names as next and previous (its link bar).
    AddItem(goMenu, "Next Page", msg(ui::kNextPage), QKeySequence(Qt::AltModifier | Qt::Key_PageDown), false);
    AddItem(goMenu, "Previous Page", msg(ui::kPreviousPage), QKeySequence(Qt::AltModifier | Qt::Key_PageUp), false);
    // Marks where the visited pages begin. It must exist before RefillGoMenu runs, which passes it
    // on as the start of the part to rebuild.
    historyStart = goMenu->addSeparator();
    // Filled once now as well, so that the entries do not depend on the menu having been opened.
    RefillGoMenu();
    // The folders are read again each time a menu opens.
    connect(goMenu, &QMenu::aboutToShow, this, &WindowMenus::RefillGoMenu);

    bookmarksMenu = bar->addMenu("Bookmarks");
    AddItem(bookmarksMenu, "Add to Bookmarks", msg(ui::kAddBookmark), Cmd(Qt::Key_B), false);
    AddItem(bookmarksMenu, "Show Bookmarks", msg(ui::kShowBookmarks));
    bookmarksStart = bookmarksMenu->addSeparator();
    RefillBookmarksMenu();
    connect(bookmarksMenu, &QMenu::aboutToShow, this, &WindowMenus::RefillBookmarksMenu);

    QMenu* view = bar->addMenu("View");
    AddItem(view, "Full Screen", msg(ui::kFullScreen), QKeySequence(Qt::Key_F11));
    view->addSeparator();
    AddItem(view, "Download Window", msg(ui::kDownloadWindow), Cmd(Qt::Key_D, true));
    view->addSeparator();
    AddItem(view, "Show HTML", msg(ui::kShowHtml), Cmd(Qt::Key_U))->setShortcuts({Cmd(Qt::Key_U), Cmd(Qt::Key_H, true)});
    // The page's text and pictures, scaled: per window, in steps.
    AddItem(view, "Zoom In", msg(ui::kZoomIn), Cmd(Qt::Key_Plus))
        ->setShortcuts({Cmd(Qt::Key_Plus), Cmd(Qt::Key_Equal)});
    AddItem(view, "Zoom Out", msg(ui::kZoomOut), Cmd(Qt::Key_Minus));
    AddItem(view, "Actual Size", msg(ui::kZoomReset), Cmd(Qt::Key_0));
    AddItem(view, "Reload Page", msg(ui::kReload), Cmd(Qt::Key_R));
    // The "Use style sheets" preference, for the pages of every window.
    pageStyleItem = AddItem(view, "Page Style", msg(ui::kPageStyle));
    pageStyleItem->setCheckable(true);
    pageStyleItem->setChecked(Pref::Default.UseStyleSheets());
    // A click flips a checkable item's mark by itself, whatever then becomes of the message;
    // reading the preference at each opening brings the two together again.
    connect(view, &QMenu::aboutToShow, this, [this] { pageStyleItem->setChecked(Pref::Default.UseStyleSheets()); });
    view->addSeparator();
    encodingMenu = view->addMenu("Document Encoding");
    // The empty shortcut is there only to reach the last argument, which leaves the item disabled.
    AddItem(encodingMenu, "Auto Detect", msg(ui::kAutoDetect), {}, false);
    encodingMenu->addSeparator();
    for (const EncodingItem& e : kEncodings) {
        auto* m = new BMessage(ui::kSetEncoding);
        m->AddInt32("encoding", e.encoding);
        QAction* item = AddItem(encodingMenu, e.label, m);
        item->setCheckable(true);
        // A preference of 0 marks "Western (ISO 8859-1)"; a number that is not in the table leaves
        // every item unmarked.
        item->setChecked(e.encoding == Pref::Default.Encoding());
    }

    QMenu* debug = bar->addMenu("Debug");
    // The positions in debugItems are fixed: UpdateDebugMarks and the callers of DebugItem rely on
    // them, whatever the order in the menu.
    debugItems[0] = AddItem(debug, "Force table borders", msg(ui::kForceTableBorders));
    debugItems[1] = AddItem(debug, "Export HTML to FWT file", msg(ui::kExportFwt));
    debugItems[2] = AddItem(debug, "No table background color", msg(ui::kNoTableBackground));
    debug->addSeparator();
    debugItems[3] = AddItem(debug, "Print traces", msg(ui::kPrintTraces));
    for (QAction* item : debugItems)
        item->setCheckable(true);
    UpdateDebugMarks();
    // Another window may have changed the flags since.
    connect(debug, &QMenu::aboutToShow, this, &WindowMenus::UpdateDebugMarks);

    QMenu* help = bar->addMenu("Help");
    AddItem(help, "About Velnor", msg(ui::kAbout));
}

WindowMenus::~WindowMenus() = default;

QAction* WindowMenus::AddItem(QMenu* menu, const char* label, BMessage* message, const QKeySequence& shortcut,
    bool enabled)
{
    QAction* item = menu->addAction(QString::fromUtf8(label));
    // The index is taken before the message is appended, so the first item gets 0. Messages are
    // never removed from the vector, which keeps every index valid as long as this object lives.
    item->setData(int(itemMessages.size()));
    itemMessages.emplace_back(message);
    if (!shortcut.isEmpty())
        item->setShortcut(shortcut);
    item->setEnabled(enabled);
    connect(item, &QAction::triggered, this, [this, item] {
        const BMessage* m = ItemMessage(item);
        if (!m)
            return;
        // The source pointer goes into a copy, so the stored message stays as it was built and
        // does not gain another "source" at each click.
        BMessage copy(*m);
        copy.AddPointer("source", item);
        // Quit is the application's: it closes every window, once a person
        // agreed to lose several.
        Velnor* app = Velnor::Instance();
        // When MayQuit says no, nothing is posted at all. Without an application object the quit
        // message goes to the window like any other.
        if (m->what == B_QUIT_REQUESTED && app) {
            if (QuitQuestion::MayQuit(bar->window()))
                app->PostMessage(&copy);
        } else
            window->PostMessage(&copy);
    });
    return item;
}

const BMessage* WindowMenus::ItemMessage(QAction* item) const
{
    bool ok = false;
    // Separators, submenus, Work Offline and the bookmark entries carry no data, so toInt clears
    // ok and they yield null.
    int index = item ? item->data().toInt(&ok) : -1;
    if (!ok || index < 0 || size_t(index) >= itemMessages.size())
        return nullptr;
    return itemMessages[size_t(index)].get();
}

QAction* WindowMenus::FindItem(uint32 code) const
{
    std::vector<QMenu*> menus;
    for (QAction* top : bar->actions())
        if (top->menu())
            menus.push_back(top->menu());
    // The list grows while it is walked, so it is indexed: push_back could invalidate an iterator.
    // Submenus join at the end, which means an item in any top menu is found before one in a
    // submenu. For ui::kSetEncoding, which many items share, the result is the first row of
    // kEncodings.
    for (size_t i = 0; i < menus.size(); i++) {
        for (QAction* item : menus[i]->actions()) {
            if (item->menu()) {
                menus.push_back(item->menu());
                continue;
            }
            const BMessage* m = ItemMessage(item);
            if (m && m->what == code)
                return item;
        }
    }
    return nullptr;
}

void WindowMenus::UpdateDebugMarks()
{
    debugItems[0]->setChecked(TraceOn(kTraceTableBorders));
    debugItems[1]->setChecked(TraceOn(kTraceExportFwt));
    // Negated, because this item is worded as the absence of backgrounds: it is marked while their
    // flag is off.
    debugItems[2]->setChecked(!TraceOn(kTraceBackgrounds));
    debugItems[3]->setChecked(DiagOutEnabled());
}

void WindowMenus::MarkEncoding(QAction* chosen)
{
    for (QAction* item : encodingMenu->actions())
        if (item != chosen && item->isChecked())
            item->setChecked(false);
    // Set even when chosen was the marked item already, since clicking it again has just cleared
    // its mark. chosen must not be null.
    chosen->setChecked(true);
}

// These items get no entry in itemMessages: that vector only grows, and refilling the menus would
// add to it at every opening. FindItem therefore does not find them.
void WindowMenus::AddBookmarkItem(QMenu* menu, const char* title, const char* url)
{
    QAction* item = menu->addAction(MenuLabel(title));
    // An owned copy, because the handler runs long after this call, when the caller's url pointer
    // may no longer be valid. A null url becomes an empty one.
    std::string target = url ? url : "";
    connect(item, &QAction::triggered, this, [this, target] {
        BMessage m(ui::kBookmark);
        m.AddString("url", target.c_str());
        window->PostMessage(&m);
    });
}

void WindowMenus::RefillGoMenu()
{
    // The string from Folder() is a temporary that lives until the whole call ends, so its c_str()
    // holds during the rebuild but must not be kept beyond it.
    RebuildBookmarkMenu(goMenu, historyStart, VisitedPages::Folder().c_str(),
        [this](QMenu* menu, const char* title, const char* url) { AddBookmarkItem(menu, title, url); },
        BookmarkOrder::kNewestFirst);
}

void WindowMenus::RefillBookmarksMenu()
{
    // Same rebuild as for the Go menu, but sorted by title, so an entry's place does not depend on
    // when its file was last written.
    RebuildBookmarkMenu(bookmarksMenu, bookmarksStart, HostPath(ui::kBookmarksFolder).c_str(),
        [this](QMenu* menu, const char* title, const char* url) { AddBookmarkItem(menu, title, url); },
        BookmarkOrder::kByTitle);
}
