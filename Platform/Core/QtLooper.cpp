#include "Platform/Core/QtLooper.h"

#include "Platform/Core/Diag.h"
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <cstdio>
#include <mutex>

// What the looper shares with the wake-up events it posts.
struct QtLooperState {
    // Held while messages are dispatched; Quit from another thread takes it
    // to wait for the message being handled. Recursive because a handler may
    // call Quit or DispatchPending on the GUI thread.
    std::recursive_mutex dispatchLock;
    BQtLooper* looper = nullptr;   // not owned; null once quit; guarded by dispatchLock

    std::mutex wakeLock;
    // The application object, which lives on the GUI thread; null before
    // Run and after Quit. Guarded by wakeLock.
    QObject* receiver = nullptr;
    std::atomic<bool> wakePending {false};
};

BQtLooper::BQtLooper(const char* looperName, int32 portCapacity)
    : BLooper(looperName, B_DISPLAY_PRIORITY, portCapacity), state(std::make_shared<QtLooperState>())
{
    state->looper = this;
}

BQtLooper::~BQtLooper()
{
    BQtLooper::Quit();
}

thread_id BQtLooper::Run()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        DiagErr("BQtLooper \"%s\": no application object to run on\n", name.c_str());
        return B_NO_INIT;
    }
    {
        std::lock_guard<std::mutex> guard(queueLock);
        if (quitting || running)
            return B_ERROR;
        running = true;
    }
    {
        std::lock_guard<std::mutex> guard(state->wakeLock);
        state->receiver = app;
    }
    // Messages posted before Run are waiting.
    if (CountQueued() > 0)
        WakeUp();
    return 1;
}

void BQtLooper::WakeUp()
{
    std::lock_guard<std::mutex> guard(state->wakeLock);
    if (state->receiver == nullptr || state->wakePending.exchange(true))
        return;   // not running yet, or a wake-up is already on its way
    std::shared_ptr<QtLooperState> shared = state;
    QMetaObject::invokeMethod(
        state->receiver,
        [shared] {
            std::lock_guard<std::recursive_mutex> guard(shared->dispatchLock);
            shared->wakePending = false;
            if (shared->looper)
                shared->looper->DispatchPending();
        },
        Qt::QueuedConnection);
}

void BQtLooper::DispatchPending()
{
    // Only what is queued now: messages posted by the handlers wait for the
    // next turn of the event loop, so a busy looper cannot starve the GUI.
    Drain(size_t(CountQueued()));
}

void BQtLooper::Drain(size_t limit)
{
    std::lock_guard<std::recursive_mutex> guard(state->dispatchLock);
    for (size_t i = 0; i < limit && state->looper != nullptr; ++i) {
        std::unique_ptr<BMessage> message = Dequeue(false);
        if (!message)
            break;
        DispatchMessage(message.get());
    }
    if (state->looper != nullptr && CountQueued() > 0)
        WakeUp();
}

void BQtLooper::Quit()
{
    StopQueue();
    {
        std::lock_guard<std::mutex> guard(state->wakeLock);
        state->receiver = nullptr;   // wake-ups already posted find looper null
    }
    // Wait for a message being handled on the GUI thread. Our own hold on the
    // looper's lock is let go meanwhile: the handler may be waiting for it.
    int32 levels = ReleaseLock();
    {
        std::lock_guard<std::recursive_mutex> guard(state->dispatchLock);
        state->looper = nullptr;
    }
    RetakeLock(levels);
    std::lock_guard<std::mutex> guard(queueLock);
    running = false;
}
