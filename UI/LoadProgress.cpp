#include "UI/LoadProgress.h"

#include "Engine/Loading/Cache.h"
#include "Engine/Loading/ResourceGetter.h"
#include "UI/HTMLView.h"
#include "UI/StatusBarView.h"

#include <cstdio>

LoadProgress::LoadProgress(HTMLView* v, StatusBarView* b, QObject* parent) : QObject(parent), view(v), bar(b)
{
    timer.setInterval(kTickMs);
    connect(&timer, &QTimer::timeout, this, &LoadProgress::Tick);
}

void LoadProgress::Started()
{
    // What the last load said is over.
    bar->Clear();
    clock.start();
    ResourceGetter* getter = view->Getter();
    fetchesAtStart = getter ? getter->FetchesDone() : 0;
    shownAtStart = view->ShownCount();
    navigating = true;
    timer.start();
}

void LoadProgress::Stopped()
{
    timer.stop();
    navigating = false;
}

void LoadProgress::Tick()
{
    if (!clock.isValid())
        return;
    if (view->IsWaiting()) {
        view->FollowArrival();
        return;
    }
    if (navigating) {
        navigating = false;
        // A navigation that showed no page (a download, which says how far
        // it came itself) has nothing more to follow.
        if (view->ShownCount() == shownAtStart) {
            timer.stop();
            clock.invalidate();
            return;
        }
        // What the page needs besides itself is counted from here.
        if (ResourceGetter* getter = view->Getter())
            fetchesAtStart = getter->FetchesDone();
    }
    ResourceGetter* getter = view->Getter();
    int pending = Cache::cache.OverflowCount();
    int done = 0;
    if (getter) {
        pending += getter->CountQueued() + (getter->CurrentMessage() != nullptr ? 1 : 0);
        done = getter->FetchesDone() - fetchesAtStart;
    }
    const bool failed = view->ShowsFailure();
    if (pending > 0 || view->PicturesDecoding()) {
        if (pending > 0 && !failed) {
            char text[64];
            std::snprintf(text, sizeof text, "Pictures: %d of %d", done < 0 ? 0 : done, (done < 0 ? 0 : done) + pending);
            bar->SetText(text);
        }
        return;
    }
    timer.stop();
    const double seconds = double(clock.elapsed()) / 1000.0;
    clock.invalidate();
    // A failure, or a page cut short, keeps its line.
    if (failed || view->ShowsIncomplete())
        return;
    char text[64];
    std::snprintf(text, sizeof text, "Done in %.2f s", seconds);
    bar->SetText(text);
}
