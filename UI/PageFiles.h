#pragma once

// The files of File > Open File and File > Save As: the dialogs, and what
// is written. A page is saved as "Web page, HTML only" (its bytes as
// received) or as "Text" (its text as laid out, PageText); a picture as
// itself. Nothing is written without a file the person chose.
//
// Thread: the GUI thread.

#include <string>

class HTMLView;
class QWidget;
class Url;

namespace PageFiles {

// The name a saved page or picture is offered: the last part of its path
// (without query and fragment), else "index.html".
std::string SuggestedName(const Url* url);
// Asks for a page, a text or a picture to open; its file:// location, or
// empty when none was chosen.
std::string AskFileToOpen(QWidget* parent, const std::string& folder);
// Asks where to save the page view shows (from folder on) and how, and
// writes it; false when nothing was written. status receives the line for
// the status bar (empty when the dialog was cancelled).
bool SaveWithDialog(QWidget* parent, HTMLView* view, const std::string& folder, std::string* status);
// The page's text as laid out, a line feed at its end.
bool WriteText(HTMLView* view, const std::string& path);
// The page's (or picture's) bytes as received.
bool WriteBytes(HTMLView* view, const std::string& path);
// The bytes of location (fetched now when not cached) into a file the
// person chooses (Save Link As, Save Image As).
bool SaveLocationWithDialog(QWidget* parent, const std::string& location, const std::string& folder,
    std::string* status);

}   // namespace PageFiles
