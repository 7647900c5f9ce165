/*
 * Builds the page's context menu from what WhatIsAt and the selection report at the clicked point.
 * The link and picture groups can appear together; the selection group and the window's commands
 * are each used only while the menu is still empty. The actions run after this code has returned,
 * so they hold their own copies of the location strings, and their results go to the status bar or
 * to the window as posted messages.
 */
#include "UI/PageContextMenu.h"

#include "Engine/Layout/IMG_DocElem.h"
#include "Engine/Loading/Url.h"
#include "Platform/Core/Path.h"
#include "Platform/Graphics/Bitmap.h"
#include "UI/BookmarkFile.h"
#include "UI/HTMLView.h"
#include "UI/PageFiles.h"
#include "UI/StatusBarView.h"
#include "UI/UiCodes.h"
#include "UI/VNWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>

#include <string>

namespace {

void CopyText(const std::string& text)
{
    if (QClipboard* c = QGuiApplication::clipboard())
        c->setText(QString::fromStdString(text));
}

// Whether the view point lies on selected text.
bool OnSelection(HTMLView* view, QPoint viewPoint)
{
    DocFormater* f = view->Formatter();
    if (f == nullptr || !view->HasSelection())
        return false;
    const PageText& text = f->Text();
    QPoint p = view->DocumentPoint(viewPoint);
    PageText::Position at;
    // A point that maps to no text position counts as outside the selection.
    if (!text.PositionAt(view, p.x(), p.y(), &at))
        return false;
    uint32_t from = 0;
    uint32_t to = 0;
    f->Selection().Range(text, &from, &to);
    uint32_t offset = text.Offset(at);
    // Both ends of the range count as inside. The point must also have text under it, as a
    // position in range alone does not suffice.
    return offset >= from && offset <= to && view->WhatIsAt(viewPoint).text;
}

}   // namespace

void ShowPageContextMenu(VNWindow* window, QPoint viewPoint, QPoint screenPoint)
{
    HTMLView* view = window->PageView();
    auto* menu = new QMenu(window);
    menu->setObjectName("PageContextMenu");
    // Nothing else deletes the menu before its parent window goes, so without this each right
    // click would leave one behind.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const DocFormater::PointInfo under = view->WhatIsAt(viewPoint);
    const std::string link = view->LinkLocation(under.link);
    auto status = [window](const std::string& text) {
        // An empty text leaves the status bar's present line standing.
        if (!text.empty())
            window->StatusBar()->SetText(text.c_str());
    };
    if (!link.empty()) {
        // The window is the context object of the connection, so the action cannot run once the
        // window is destroyed.
        menu->addAction("Open Link", window, [window, link] { window->SetUrl(link.c_str()); });
        menu->addAction("Open Link in New Window", window, [window, link] { window->OpenLinkInNewWindow(link.c_str()); });
        menu->addAction("Copy Link Location", window, [link] { CopyText(link); });
        menu->addAction("Save Link As...", window, [window, link, status] {
            std::string said;
            PageFiles::SaveLocationWithDialog(window, link, window->SaveFolder(), &said);
            status(said);
        });
        menu->addAction("Bookmark This Link", window, [window, link, status] {
            std::string path = WriteBookmark(HostPath(ui::kBookmarksFolder).c_str(), nullptr, link.c_str());
            // An empty path from WriteBookmark is taken as failure.
            status(path.empty() ? "Could not bookmark " + link : "Added to Bookmarks: " + link);
        });
    }
    if (under.picture != nullptr) {
        if (!menu->isEmpty())
            menu->addSeparator();
        // A picture without a URL gives an empty string. The entries that need a location are then
        // left out, and Copy Image alone remains.
        std::string picture = under.picture->url ? under.picture->url->Shown() : std::string();
        BBitmap* bitmap = under.picture->bitmap;
        if (!picture.empty())
            menu->addAction("Open Image", window, [window, picture] { window->SetUrl(picture.c_str()); });
        QAction* copy = menu->addAction("Copy Image", window, [bitmap] {
            if (QClipboard* c = QGuiApplication::clipboard(); c && bitmap && bitmap->Image())
                c->setImage(*bitmap->Image());
        });
        // Copy Image stays visible but grey while the picture has no image to copy.
        copy->setEnabled(bitmap != nullptr && bitmap->Image() != nullptr);
        if (!picture.empty()) {
            menu->addAction("Copy Image Location", window, [picture] { CopyText(picture); });
            menu->addAction("Save Image As...", window, [window, picture, status] {
                std::string said;
                PageFiles::SaveLocationWithDialog(window, picture, window->SaveFolder(), &said);
                status(said);
            });
        }
    }
    // Link and picture entries win over the selection: a right click on a selected link offers the
    // link's commands, not Copy and Find.
    if (menu->isEmpty() && OnSelection(view, viewPoint)) {
        menu->addAction("Copy", window, [window] { window->PostMessage(ui::kCopy); });
        menu->addAction("Find", window, [window] { window->OpenFindBar(); });
    }
    if (menu->isEmpty()) {
        // The window's own commands, enabled as its menu items are.
        auto post = [window, menu](const char* label, uint32 code) {
            // The state is read once, as the menu is built. A command without a menu item in the
            // window counts as enabled.
            QAction* item = window->FindItem(code);
            auto* entry = new QAction(label, menu);
            entry->setEnabled(item == nullptr || item->isEnabled());
            QObject::connect(entry, &QAction::triggered, window, [window, code] { window->PostMessage(code); });
            return entry;
        };
        menu->addAction(post("Back", ui::kBack));
        menu->addAction(post("Forward", ui::kForward));
        menu->addAction(post("Reload", ui::kReload));
        menu->addSeparator();
        menu->addAction(post("Show HTML", ui::kShowHtml));
        menu->addAction(post("Save As...", ui::kSaveAs));
        menu->addAction(post("Add to Bookmarks", ui::kAddBookmark));
    }
    // popup returns at once, unlike exec, and the choice arrives later through the event loop.
    // That is why the menu lives on the heap.
    menu->popup(screenPoint);
}
