#pragma once

// VisitedLinks: whether a link's location was visited, for the :visited
// state of the page's styles. The browser installs the lookup its history
// gives; without one, no link is visited (headless runs, tests).
//
// Thread: installed and asked under a lock (documents may be styled on
// other threads in tests).

#include <functional>
#include <string>

namespace VisitedLinks {

// location: an absolute URL without its fragment.
using Lookup = std::function<bool(const std::string& location)>;

// Installs lookup (an empty one removes it).
void Install(Lookup lookup);
bool Installed();
bool Visited(const std::string& location);

}   // namespace VisitedLinks
