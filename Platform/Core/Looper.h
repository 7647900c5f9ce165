#pragma once

// BLooper: a message loop with a bounded queue. The plain kind runs on a
// thread of its own (started by Run); BQtLooper (QtLooper.h) hands its
// messages to the Qt event loop of the GUI thread instead. Both post through
// the same interface, so the engine does not know which kind it talks to.

#include "Platform/Core/Message.h"
#include "Platform/Core/SupportDefs.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

enum { B_LOOPER_PORT_DEFAULT_CAPACITY = 200 };

// Asks a looper to end its loop (the quit protocol of the platform).
constexpr uint32 B_QUIT_REQUESTED = FourCC("_QRQ");

class BLooper {
public:
    BLooper(const char* name = nullptr, int32 priority = B_NORMAL_PRIORITY,
        int32 portCapacity = B_LOOPER_PORT_DEFAULT_CAPACITY);
    // Quits and joins the thread when it still runs. Owners destroy loopers;
    // Quit never deletes the object. A subclass must call Quit() in its own
    // destructor: by the time this one runs the subclass part is gone, while
    // its MessageReceived could still be running on the loop's thread.
    // Never destroy a looper from its own thread.
    virtual ~BLooper();
    BLooper(const BLooper&) = delete;
    BLooper& operator=(const BLooper&) = delete;

    // Starts the loop's thread; returns its id (> 0) or an error.
    virtual thread_id Run();
    // Ends the loop: from another thread it waits until the message being
    // handled is done and the thread has ended; from the looper's own thread
    // the loop ends after the current message. Messages still queued are
    // dropped. Posting afterwards fails with B_BAD_PORT_ID.
    virtual void Quit();

    // Copies the message into the queue. B_WOULD_BLOCK when the queue holds
    // portCapacity messages, B_BAD_PORT_ID when the looper has quit.
    status_t PostMessage(uint32 command);
    status_t PostMessage(const BMessage* message);

    // Recursive lock; the loop holds it while a message is handled.
    bool Lock();
    void Unlock();
    bool IsLocked() const;   // held by the calling thread

    // Called on the loop's thread for each message, with the lock held.
    virtual void MessageReceived(BMessage* message);
    // Called for B_QUIT_REQUESTED; returning true ends the loop.
    virtual bool QuitRequested();

    const char* Name() const { return name.c_str(); }
    int32 Priority() const { return priority; }
    int32 Capacity() const { return capacity; }
    int32 CountQueued() const;
    bool IsRunning() const;
    // The message being handled, or null outside MessageReceived.
    BMessage* CurrentMessage() const { return current.load(); }

protected:
    // Queue plumbing shared with BQtLooper.
    status_t Enqueue(std::unique_ptr<BMessage> message);
    std::unique_ptr<BMessage> Dequeue(bool wait);
    void DispatchMessage(BMessage* message);   // lock, handle, unlock
    virtual void WakeUp() {}                   // a message was queued
    // Marks the looper as quitting and drops the queue; true the first time.
    bool StopQueue();
    // Lets go of every level of the lock the calling thread holds and
    // returns how many there were; RetakeLock takes them again. Used while
    // waiting for the loop, which needs the lock to finish its message.
    int32 ReleaseLock();
    void RetakeLock(int32 levels);

    std::string name;
    int32 priority;
    int32 capacity;
    mutable std::mutex queueLock;
    std::condition_variable queueChanged;
    std::deque<std::unique_ptr<BMessage>> queue;
    bool quitting = false;
    bool running = false;

private:
    void Loop();
    std::mutex joinLock;   // serialises joining the thread
    std::thread::id loopThread;   // guarded by queueLock
    bool started = false;         // guarded by queueLock
    std::recursive_mutex lock;
    std::thread::id lockOwner;
    int32 lockCount = 0;
    mutable std::mutex ownerLock;
    std::thread thread;
    std::atomic<BMessage*> current {nullptr};
};
