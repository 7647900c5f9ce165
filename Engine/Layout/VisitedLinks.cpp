/*
 * Holds the process-wide lookup behind the :visited state; the lookup itself runs with the lock
 * held, and while none is installed the answer is false.
 */
#include "Engine/Layout/VisitedLinks.h"

#include "Platform/Core/Mutex.h"

namespace {

Mutex lock;
VisitedLinks::Lookup installed VN_GUARDED_BY(lock);

}   // namespace

namespace VisitedLinks {

void Install(Lookup lookup)
{
    MutexLocker hold(lock);
    installed = std::move(lookup);
}

bool Installed()
{
    MutexLocker hold(lock);
    return static_cast<bool>(installed);
}

bool Visited(const std::string& location)
{
    MutexLocker hold(lock);
    return installed && installed(location);
}

}   // namespace VisitedLinks
