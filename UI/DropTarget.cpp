/*
 * Turns a drop into a message for the window, and such a message into a location to open. Dropped
 * packs the dragged data and posts it; LocationOf reads it when the window handles the message.
 * The two halves share nothing but the field names "be:url" and "refs", which must stay the same
 * in both.
 */
#include "UI/DropTarget.h"

#include "Engine/Base/Trace.h"
#include "Platform/Core/Looper.h"
#include "Platform/Core/Message.h"
#include "Platform/Core/Node.h"
#include "Platform/Core/Path.h"
#include "UI/OpenedFile.h"
#include "UI/UiCodes.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <vector>

namespace {

// False, and the drop refused, when the source offers neither a copy nor a
// link.
bool AcceptCopyOrLink(QDropEvent* event)
{
    // A proposed copy or link is kept. A proposed move becomes a copy if the source allows one,
    // else a link.
    Qt::DropAction action = event->proposedAction();
    if (action != Qt::CopyAction && action != Qt::LinkAction) {
        Qt::DropActions possible = event->possibleActions();
        if (possible & Qt::CopyAction)
            action = Qt::CopyAction;
        else if (possible & Qt::LinkAction)
            action = Qt::LinkAction;
        else {
            event->ignore();
            return false;
        }
    }
    event->setDropAction(action);
    event->accept();
    return true;
}

}   // namespace

void DropTarget::DragMoved(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        AcceptCopyOrLink(event);
}

void DropTarget::Dropped(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    BMessage drop(ui::kDropMime);
    for (const QUrl& u : data->urls()) {
        if (u.isLocalFile()) {
            entry_ref ref(u.toLocalFile().toUtf8().constData());
            drop.AddRef("refs", &ref);
        } else {
            drop.AddString("be:url", u.toString().toUtf8().constData());
        }
    }
    // Text counts only when there are no URLs, as a dragged link often comes with its address as
    // text too and would be added twice.
    if (data->urls().isEmpty() && data->hasText())
        drop.AddString("be:url", data->text().trimmed().toUtf8().constData());
    // A refused drop posts nothing, although its message has been built by now.
    if (AcceptCopyOrLink(event))
        window->PostMessage(&drop);
}

bool DropTarget::LocationOf(BMessage* message, std::string* location)
{
    const char* name = nullptr;
    type_code type = 0;
    for (int32 i = 0; message->GetInfo(B_ANY_TYPE, i, &name, &type) == B_OK; i++)
        DiagErr("Data message : %s type %x\n", name, unsigned(type));
    const char* url = nullptr;
    entry_ref ref;
    if (message->FindString("be:url", &url) == B_OK && url) {
        DiagErr("Drag&drop url %s\n", url);
        *location = url;
        return true;
    }
    if (message->FindRef("refs", &ref) != B_OK)
        return false;
    DiagErr("Drag&drop File %s\n", ref.Leaf().c_str());
    BNode node(ref.Path());
    std::vector<std::string> names;
    // The attributes are only traced here; what the file opens is decided by LocationOfFile below.
    node.GetAttrNames(&names);
    for (const std::string& n : names)
        DiagErr("> Attr name: %s\n", n.c_str());
    std::string target;
    // An unknown kind is told to the user, while a known kind with an empty target fails without
    // an alert.
    if (LocationOfFile(ref.Path(), &target) == FileKind::kUnknown) {
        AlertUnknownFile(ref.Path());
        return false;
    }
    if (target.empty())
        return false;   // a bookmark without its URL
    DiagErr("> Attr name: %s\n", target.c_str());
    *location = target;
    return true;
}
