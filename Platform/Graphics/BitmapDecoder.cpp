#include "Platform/Graphics/BitmapDecoder.h"

#include <condition_variable>
#include <deque>
#include <mutex>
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
        {
            std::lock_guard<std::mutex> guard(lock);
            stopping = true;
            pending -= int(queue.size());
            queue.clear();
        }
        wake.notify_all();
        for (std::thread& t : threads)
            t.join();
    }

    void Add(std::function<void()> task)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            queue.push_back(std::move(task));
            pending++;
            if (threads.size() < size_t(BitmapDecoder::kThreads) && idleThreads == 0)
                threads.emplace_back([this] { Work(); });
        }
        wake.notify_one();
    }

    int Pending()
    {
        std::lock_guard<std::mutex> guard(lock);
        return pending;
    }

    void WaitIdle()
    {
        std::unique_lock<std::mutex> guard(lock);
        idle.wait(guard, [this] { return pending == 0; });
    }

private:
    void Work()
    {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            idleThreads++;
            wake.wait(guard, [this] { return stopping || !queue.empty(); });
            idleThreads--;
            if (stopping)
                return;
            std::function<void()> task = std::move(queue.front());
            queue.pop_front();
            guard.unlock();
            task();
            task = nullptr;   // the job goes here unless its requester keeps it
            guard.lock();
            if (--pending == 0)
                idle.notify_all();
        }
    }

    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> queue;        // guarded by lock
    std::vector<std::thread> threads;               // guarded by lock
    int pending = 0;                                // queued or running; guarded by lock
    int idleThreads = 0;                            // guarded by lock
    bool stopping = false;                          // guarded by lock
};

}   // namespace

std::unique_ptr<BBitmap> DecodeJob::TakeBitmap()
{
    if (!IsOver())
        return nullptr;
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
