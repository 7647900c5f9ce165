#pragma once

// The menu a right click on the page opens ("PageContextMenu"), for what
// lies under the pointer: on a link, Open Link, Open Link in New Window,
// Copy Link Location, Save Link As... and Bookmark This Link; on a
// picture, Open Image, Copy Image, Copy Image Location and Save Image
// As... (both groups for a picture that is a link); on selected text,
// Copy and Find; elsewhere Back, Forward, Reload, Show HTML, Save As...
// and Add to Bookmarks, which post the window's own commands.
//
// Thread: the GUI thread.

#include <QPoint>

class VNWindow;

// Builds the menu for the page view's point viewPoint and opens it at
// screenPoint; it deletes itself once closed.
void ShowPageContextMenu(VNWindow* window, QPoint viewPoint, QPoint screenPoint);
