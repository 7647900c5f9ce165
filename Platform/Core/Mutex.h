#pragma once

// A mutex with clang thread-safety annotations (no-ops under GCC), a scoped
// locker for it, and a condition variable that waits on it.

#include "Platform/Core/ThreadAnnotations.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

class VN_CAPABILITY("mutex") Mutex {
public:
    void Lock() VN_ACQUIRE() { mutex.lock(); }
    void Unlock() VN_RELEASE() { mutex.unlock(); }
    bool TryLock() VN_TRY_ACQUIRE(true) { return mutex.try_lock(); }

private:
    friend class ConditionVariable;
    std::mutex mutex;
};

// Holds the mutex for its scope. Unlock and Lock let it go for a while (a
// long call, a sleep) and take it again; the destructor releases it only
// when held.
class VN_SCOPED_CAPABILITY MutexLocker {
public:
    explicit MutexLocker(Mutex& m) VN_ACQUIRE(m) : mutex(m) { mutex.Lock(); }
    ~MutexLocker() VN_RELEASE()
    {
        if (locked)
            mutex.Unlock();
    }
    MutexLocker(const MutexLocker&) = delete;
    MutexLocker& operator=(const MutexLocker&) = delete;

    void Unlock() VN_RELEASE()
    {
        mutex.Unlock();
        locked = false;
    }
    void Lock() VN_ACQUIRE()
    {
        mutex.Lock();
        locked = true;
    }

private:
    Mutex& mutex;
    bool locked = true;
};

// Waits on a Mutex the caller holds: the mutex is released while waiting
// and held again on return. A wait may also end without a notification, so
// callers test their condition in a loop.
class ConditionVariable {
public:
    void Wait(Mutex& m) VN_REQUIRES(m)
    {
        std::unique_lock<std::mutex> held(m.mutex, std::adopt_lock);
        cv.wait(held);
        held.release();
    }
    // False when the time came first.
    template <typename Clock, typename Duration>
    bool WaitUntil(Mutex& m, const std::chrono::time_point<Clock, Duration>& time) VN_REQUIRES(m)
    {
        std::unique_lock<std::mutex> held(m.mutex, std::adopt_lock);
        bool woken = cv.wait_until(held, time) == std::cv_status::no_timeout;
        held.release();
        return woken;
    }
    void NotifyOne() { cv.notify_one(); }
    void NotifyAll() { cv.notify_all(); }

private:
    std::condition_variable cv;
};

// The same for a recursive mutex (a thread may lock it again).
class VN_CAPABILITY("mutex") RecursiveMutex {
public:
    void Lock() VN_ACQUIRE() { mutex.lock(); }
    void Unlock() VN_RELEASE() { mutex.unlock(); }

private:
    std::recursive_mutex mutex;
};

class VN_SCOPED_CAPABILITY RecursiveLocker {
public:
    explicit RecursiveLocker(RecursiveMutex& m) VN_ACQUIRE(m) : mutex(m) { mutex.Lock(); }
    ~RecursiveLocker() VN_RELEASE() { mutex.Unlock(); }
    RecursiveLocker(const RecursiveLocker&) = delete;
    RecursiveLocker& operator=(const RecursiveLocker&) = delete;

private:
    RecursiveMutex& mutex;
};
