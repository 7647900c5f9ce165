#pragma once

// A looper whose messages are handled on the Qt GUI thread: PostMessage from
// any thread queues a copy and wakes the Qt event loop, which dispatches it
// with the looper locked. Browser windows are of this kind. The wake-up is a
// queued call on the application object, so the handlers run on the thread
// that owns the QCoreApplication.

#include "Platform/Core/Looper.h"

#include <memory>

class QObject;
struct QtLooperState;

class BQtLooper : public BLooper {
public:
    BQtLooper(const char* name = nullptr, int32 portCapacity = B_LOOPER_PORT_DEFAULT_CAPACITY);
    ~BQtLooper() override;

    // Attaches the looper to the event loop of the thread that owns the
    // QCoreApplication; no thread is created. Returns 1.
    thread_id Run() override;
    // Stops dispatching; queued messages are dropped. Safe from any thread.
    void Quit() override;

    // Handles every queued message now, on the calling (GUI) thread.
    void DispatchPending();

protected:
    void WakeUp() override;

private:
    // Shared with the events already posted to the Qt event loop, which may
    // be delivered after the looper is gone; they find it null then.
    std::shared_ptr<QtLooperState> state;
    void Drain(size_t limit);
};
