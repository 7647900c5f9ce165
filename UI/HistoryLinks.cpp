/*
 * Keeps one mutex-guarded set of visited locations, stored without their fragments. Install fills
 * it from the history and gives the engine a lookup over it; Add inserts into the same set, so
 * pages reached later are found too.
 */
#include "UI/HistoryLinks.h"

#include "Engine/Layout/VisitedLinks.h"
#include "UI/VisitedPages.h"

#include "Platform/Core/Mutex.h"

#include <memory>
#include <unordered_set>

namespace {

struct Visited {
    Mutex lock;
    std::unordered_set<std::string> locations VN_GUARDED_BY(lock);
};

// Shared by the lookup the engine holds and by Add.
std::shared_ptr<Visited> visited;

// Without a '#', find gives npos and substr keeps everything; "a.html#top" becomes "a.html".
std::string WithoutFragment(const std::string& location) { return location.substr(0, location.find('#')); }

}   // namespace

namespace HistoryLinks {

void Install()
{
    auto v = std::make_shared<Visited>();
    {
        MutexLocker hold(v->lock);
        for (const std::string& location : VisitedPages::Locations())
            v->locations.insert(WithoutFragment(location));
    }
    visited = v;
    VisitedLinks::Install([v](const std::string& location) {
        MutexLocker hold(v->lock);
        return v->locations.count(location) != 0;
    });
}

void Add(const std::string& location)
{
    if (visited == nullptr)
        return;
    MutexLocker hold(visited->lock);
    visited->locations.insert(WithoutFragment(location));
}

}   // namespace HistoryLinks
