/*
 * Decodes pictures on a small set of threads that is started on demand. Decode and DecodeFile fill
 * in a DecodeJob and queue a closure that shares its ownership, so the job lives until it has run
 * even if the requester lets go of it. The thread stores the bitmap and outcome, sets the over
 * flag, then calls finished. One mutex guards the queue, the threads and their counters; the
 * results themselves are published through the flag alone.
 */
#include "Platform/Graphics/BitmapDecoder.h"

#include "Platform/Core/Mutex.h"

#include <deque>
#include <thread>
#include <vector>

namespace {

// The decoding threads and their queue. Destroyed at exit: jobs still
// queued are dropped, the threads finish their current job and are joined.
class Pool {
public:
    static Pool& Instance()
    {
        static Pool pool;
        return pool;
    }

    ~Pool()
    {
        std::vector<std::thread> started;
        {
            MutexLocker guard(lock);
            stopping = true;
            pending -= int(queue.size());
            queue.clear();
            // The threads are joined after the lock is released, because each must take it again
            // to see stopping and leave Work.
            started.swap(threads);
        }
        wake.NotifyAll();
        for (std::thread& t : started)
            t.join();
    }

    void Add(std::function<void()> task)
    {
        {
            MutexLocker guard(lock);
            queue.push_back(std::move(task));
            pending++;
            // A thread is added only when none is waiting. With three threads busy, a fourth job
            // stays queued until one of them returns.
            if (threads.size() < size_t(BitmapDecoder::kThreads) && idleThreads == 0)
                threads.emplace_back([this] { Work(); });
        }
        wake.NotifyOne();
    }

    int Pending()
    {
        MutexLocker guard(lock);
        return pending;
    }

    void WaitIdle()
    {
        MutexLocker guard(lock);
        while (pending != 0)
            idle.Wait(lock);
    }

private:
    void Work()
    {
        MutexLocker guard(lock);
        for (;;) {
            idleThreads++;
            while (!stopping && queue.empty())
                wake.Wait(lock);
            idleThreads--;
            if (stopping)
                return;
            std::function<void()> task = std::move(queue.front());
            queue.pop_front();
            // The task runs unlocked, so other threads can take jobs meanwhile and finished may
            // itself queue more.
            guard.Unlock();
            task();
            task = nullptr;   // the job goes here unless its requester keeps it
            guard.Lock();
            // The count drops only after the task has returned, so WaitIdle also waits for the
            // finished calls.
            if (--pending == 0)
                idle.NotifyAll();
        }
    }

    Mutex lock;
    ConditionVariable wake;
    ConditionVariable idle;
    std::deque<std::function<void()>> queue VN_GUARDED_BY(lock);
    std::vector<std::thread> threads VN_GUARDED_BY(lock);
    int pending VN_GUARDED_BY(lock) = 0;   // queued or running
    int idleThreads VN_GUARDED_BY(lock) = 0;
    bool stopping VN_GUARDED_BY(lock) = false;
};

}   // namespace

std::unique_ptr<BBitmap> DecodeJob::TakeBitmap()
{
    if (!IsOver())
        return nullptr;
    // The acquire load in IsOver makes Run's write of bitmap visible here. Moving it out leaves
    // null for a second call.
    return std::move(bitmap);
}

void DecodeJob::Run()
{
    BBitmap* made;
    if (path.empty())
        made = BTranslationUtils::GetBitmap(bytes.data(), bytes.size(), admit, &outcome);
    else
        made = BTranslationUtils::GetBitmapFile(path.c_str(), admit, &outcome);
    bitmap.reset(made);
    // The encoded bytes are no longer needed; the job may be kept a while.
    std::string().swap(bytes);
    // Bitmap and outcome must be written before this store; finished comes after it, so it can
    // already take the result.
    over.store(true, std::memory_order_release);
    if (finished)
        finished();
}

std::shared_ptr<DecodeJob> BitmapDecoder::Decode(std::string bytes, BTranslationUtils::Admission admit,
    std::function<void()> finished)
{
    auto job = std::make_shared<DecodeJob>();
    job->bytes = std::move(bytes);
    job->admit = std::move(admit);
    job->finished = std::move(finished);
    Pool::Instance().Add([job] { job->Run(); });
    return job;
}

std::shared_ptr<DecodeJob> BitmapDecoder::DecodeFile(std::string path, BTranslationUtils::Admission admit,
    std::function<void()> finished)
{
    auto job = std::make_shared<DecodeJob>();
    // An empty path would mean "decode the bytes": name something unreadable.
    job->path = path.empty() ? std::string("/nonexistent/") : std::move(path);
    job->admit = std::move(admit);
    job->finished = std::move(finished);
    Pool::Instance().Add([job] { job->Run(); });
    return job;
}

int BitmapDecoder::Pending() { return Pool::Instance().Pending(); }

void BitmapDecoder::WaitIdle() { Pool::Instance().WaitIdle(); }
