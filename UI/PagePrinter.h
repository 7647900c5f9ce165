#pragma once

// PagePrinter: the page a view shows, on paper (a printer, a PDF file): laid
// out again to the printable width at 96 pixels an inch, cut into pages
// between its lines of text, drawn through the view's frame slots (text as
// text), the links of a PDF as PDF links. The view is laid out for its
// window again afterwards, where it was scrolled.
//
// Thread: the GUI thread.

class HTMLView;
class QPagedPaintDevice;

// Prints view's page on device; false (with one line on standard error)
// when there is no page or the device cannot be drawn on. pages, when not
// null, receives the number of pages printed.
bool PrintPage(HTMLView* view, QPagedPaintDevice* device, int* pages = nullptr);
