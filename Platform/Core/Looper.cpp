/*
 * Runs a message queue on a thread of its own. Posting puts a message into the queue and wakes the
 * loop, which takes messages in order and handles them under the looper's recursive lock until
 * quitting is set. queueLock guards the queue and the state flags, ownerLock the record of who
 * holds the recursive lock, and joinLock the thread object; where joinLock and queueLock are held
 * together, joinLock is taken first. Quitting from another thread marks the queue, lets go of the
 * caller's lock and only then joins.
 */
#include "Platform/Core/Looper.h"

#include "Platform/Core/Diag.h"
#include <atomic>
#include <cstdio>
#include <pthread.h>

namespace {

// Ids come from this counter, not from the system; it is atomic because loopers may be started
// from several threads at once.
std::atomic<thread_id> nextThreadId {1};

}   // namespace

BLooper::BLooper(const char* looperName, int32 looperPriority, int32 portCapacity)
    : name(looperName ? looperName : ""),
      priority(looperPriority),
      capacity(portCapacity > 0 ? portCapacity : int32(B_LOOPER_PORT_DEFAULT_CAPACITY))
{
}

BLooper::~BLooper()
{
    bool own;
    {
        std::lock_guard<std::mutex> guard(queueLock);
        own = started && loopThread == std::this_thread::get_id();
    }
    if (own) {
        // The loop would return into a destroyed object; nothing can make
        // that safe, but at least do not take the process down here.
        DiagErr("BLooper \"%s\" destroyed from its own thread\n", name.c_str());
        StopQueue();
        std::lock_guard<std::mutex> guard(joinLock);
        if (thread.joinable())
            thread.detach();
    } else {
        BLooper::Quit();
    }
    // The destroying thread may still hold the lock several levels deep, and a mutex must not be
    // destroyed while it is owned.
    while (IsLocked())
        Unlock();
}

thread_id BLooper::Run()
{
    std::lock_guard<std::mutex> join(joinLock);
    // Held until loopThread is set: the new thread's first Dequeue blocks on it, so a handler that
    // calls Quit is already recognised as the loop's own thread.
    std::lock_guard<std::mutex> guard(queueLock);
    if (started || quitting)
        return B_ERROR;
    started = true;
    running = true;
    thread = std::thread([this] { Loop(); });
    loopThread = thread.get_id();
    if (!name.empty()) {
        std::string shortName = name.substr(0, 15);   // the kernel's limit
        pthread_setname_np(thread.native_handle(), shortName.c_str());
    }
    return nextThreadId++;
}

void BLooper::Quit()
{
    bool own;
    {
        std::lock_guard<std::mutex> guard(queueLock);
        own = started && loopThread == std::this_thread::get_id();
    }
    StopQueue();
    if (own)
        return;   // the loop ends once the current message is handled
    // The loop may be waiting for the lock to handle a message it already
    // took; let go of ours so that it can finish, then wait for it.
    int32 levels = ReleaseLock();
    {
        // Of two threads quitting at once, the second waits here and then finds nothing to join,
        // as does a looper that was not started.
        std::lock_guard<std::mutex> join(joinLock);
        if (thread.joinable())
            thread.join();
    }
    {
        std::lock_guard<std::mutex> guard(queueLock);
        running = false;
    }
    RetakeLock(levels);
}

bool BLooper::StopQueue()
{
    // Declared outside the guarded block so that the dropped messages are destroyed after
    // queueLock is released.
    std::deque<std::unique_ptr<BMessage>> dropped;
    bool first;
    {
        std::lock_guard<std::mutex> guard(queueLock);
        first = !quitting;
        quitting = true;
        dropped.swap(queue);
    }
    queueChanged.notify_all();
    return first;
}

int32 BLooper::ReleaseLock()
{
    int32 levels = 0;
    while (IsLocked()) {
        Unlock();
        ++levels;
    }
    return levels;
}

void BLooper::RetakeLock(int32 levels)
{
    for (int32 i = 0; i < levels; ++i)
        Lock();
}

status_t BLooper::PostMessage(uint32 command)
{
    return Enqueue(std::make_unique<BMessage>(command));
}

status_t BLooper::PostMessage(const BMessage* message)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    return Enqueue(std::make_unique<BMessage>(*message));
}

status_t BLooper::Enqueue(std::unique_ptr<BMessage> message)
{
    if (!message)
        return B_BAD_VALUE;
    {
        std::lock_guard<std::mutex> guard(queueLock);
        if (quitting)
            return B_BAD_PORT_ID;
        // A full queue refuses at once instead of blocking, since the poster may be the very
        // thread that has to empty it.
        if (queue.size() >= size_t(capacity))
            return B_WOULD_BLOCK;
        queue.push_back(std::move(message));
    }
    queueChanged.notify_one();
    WakeUp();
    return B_OK;
}

std::unique_ptr<BMessage> BLooper::Dequeue(bool wait)
{
    std::unique_lock<std::mutex> guard(queueLock);
    if (wait)
        queueChanged.wait(guard, [this] { return quitting || !queue.empty(); });
    // Quitting wins over messages still queued. With wait set, null therefore means the end of the
    // loop; without it, null may just mean an empty queue.
    if (quitting || queue.empty())
        return nullptr;
    std::unique_ptr<BMessage> message = std::move(queue.front());
    queue.pop_front();
    return message;
}

void BLooper::DispatchMessage(BMessage* message)
{
    Lock();
    bool stop;
    {
        std::lock_guard<std::mutex> guard(queueLock);
        stop = quitting;
    }
    // A message taken just before a Quit from another thread is dropped
    // like the ones still queued.
    if (!stop) {
        // The earlier pointer is kept so that a dispatch nested inside a handler puts the outer
        // message back when it ends.
        BMessage* previous = current.exchange(message);
        if (message->what == B_QUIT_REQUESTED) {
            if (QuitRequested())
                Quit();
        } else {
            MessageReceived(message);
        }
        current.store(previous);
    }
    Unlock();
}

void BLooper::Loop()
{
    while (std::unique_ptr<BMessage> message = Dequeue(true))
        DispatchMessage(message.get());
    std::lock_guard<std::mutex> guard(queueLock);
    running = false;
}

bool BLooper::Lock()
{
    lock.lock();
    std::lock_guard<std::mutex> guard(ownerLock);
    lockOwner = std::this_thread::get_id();
    ++lockCount;
    return true;
}

void BLooper::Unlock()
{
    {
        std::lock_guard<std::mutex> guard(ownerLock);
        if (lockCount == 0 || lockOwner != std::this_thread::get_id()) {
            DiagErr("BLooper \"%s\": Unlock by a thread that does not hold the lock\n",
                name.c_str());
            return;
        }
        // The owner is cleared before the mutex is released; done afterwards, it could wipe the id
        // of the next holder.
        if (--lockCount == 0)
            lockOwner = std::thread::id();
    }
    lock.unlock();
}

bool BLooper::IsLocked() const
{
    std::lock_guard<std::mutex> guard(ownerLock);
    return lockCount > 0 && lockOwner == std::this_thread::get_id();
}

void BLooper::MessageReceived(BMessage*) {}

bool BLooper::QuitRequested()
{
    return true;
}

int32 BLooper::CountQueued() const
{
    std::lock_guard<std::mutex> guard(queueLock);
    return int32(queue.size());
}

bool BLooper::IsRunning() const
{
    std::lock_guard<std::mutex> guard(queueLock);
    return running;
}
