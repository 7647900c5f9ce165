#pragma once

// The HTML of a part of a page's text, for the clipboard: the tags that
// stand around and inside it, with their attributes (links and pictures
// by their absolute locations), and its text, escaped, the blanks the
// layout puts between its runs kept. The tags it starts inside are opened
// first and every tag left open is closed at its end, so that the markup
// pastes whole; the page's HTML, HEAD and BODY are left out.
//
// Thread: the window's.

#include "Engine/Forward.h"
#include "Engine/Reader/PageText.h"

#include <string>

// root: the document's first element; text: its PageText; base: the
// page's location (may be null). Empty for an empty range.
std::string SelectionHtml(DocElem* root, const PageText& text, TextRange range, const Url* base);
