#pragma once

// HistoryLinks: the visited pages (the Go menu's history and the pages
// reached since the start) as the lookup of the page styles' :visited
// state (VisitedLinks).
//
// Thread: the GUI thread calls Install and Add; the lookup may be asked
// from the window's (the same thread here), under VisitedLinks' lock.

#include <string>

namespace HistoryLinks {

// Reads the history's locations and installs the lookup.
void Install();
// A page reached now (its fragment is not part of it).
void Add(const std::string& location);

}   // namespace HistoryLinks
