#pragma once

// A looper whose messages are handled on the Qt GUI thread: PostMessage from
// any thread queues a copy and wakes the Qt event loop, which dispatches it
// with the looper locked. Browser windows are of this kind.

#include "Platform/Core/Looper.h"

class QObject;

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
    QObject* receiver = nullptr;   // lives on the GUI thread
};
