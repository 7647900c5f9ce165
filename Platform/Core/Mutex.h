#pragma once

// A mutex with clang thread-safety annotations (no-ops under GCC), and a
// scoped locker for it.

#include "Platform/Core/ThreadAnnotations.h"

#include <mutex>

class VN_CAPABILITY("mutex") Mutex {
public:
    void Lock() VN_ACQUIRE() { mutex.lock(); }
    void Unlock() VN_RELEASE() { mutex.unlock(); }
    bool TryLock() VN_TRY_ACQUIRE(true) { return mutex.try_lock(); }

private:
    std::mutex mutex;
};

class VN_SCOPED_CAPABILITY MutexLocker {
public:
    explicit MutexLocker(Mutex& m) VN_ACQUIRE(m) : mutex(m) { mutex.Lock(); }
    ~MutexLocker() VN_RELEASE() { mutex.Unlock(); }
    MutexLocker(const MutexLocker&) = delete;
    MutexLocker& operator=(const MutexLocker&) = delete;

private:
    Mutex& mutex;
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
