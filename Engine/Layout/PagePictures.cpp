/*
 * Decodes a page's pictures in the background and counts their pixels against the page's budget.
 * Request looks a key up in pictures; for a new one, StartDecode begins a job with two callbacks:
 * admit reserves bytes before pixels exist, finished lowers the count of running jobs and posts
 * the notice. Both callbacks hold Shared, which can therefore outlive the page. On the window's
 * thread, Picture::Update later collects the bitmap and corrects the reservation.
 */
#include "Engine/Layout/PagePictures.h"

#include "Engine/Base/Trace.h"
#include "Engine/Layout/Document.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/Url.h"
#include "Platform/Core/DataIO.h"
#include "Platform/Core/Looper.h"
#include "Platform/Core/Mutex.h"
#include "Platform/Graphics/BitmapDecoder.h"

#include <chrono>
#include <thread>

namespace {

// How long a decoding thread waits for room in the window's queue before
// it gives the notice up (the window is then far behind or stuck).
constexpr int kNoticeAttempts = 500;
// 500 attempts with 10 ms between them let a thread wait about 5 seconds before it gives up.
constexpr auto kNoticePause = std::chrono::milliseconds(10);

}   // namespace

// What the page shares with its decoding jobs.
struct PagePictures::Shared {
    explicit Shared(BLooper* w, int64_t b) : window(w), budget(b) {}

    // Takes n bytes from the budget; false (nothing taken) when they do not fit.
    bool Reserve(int64_t n)
    {
        MutexLocker guard(lock);
        // Subtracting avoids the sum used + n, which a huge n could overflow. With a budget of 256
        // MiB and 200 MiB used, 56 MiB still fits and one byte more is refused.
        if (n < 0 || n > budget - used)
            return false;
        used += n;
        return true;
    }
    // n may be negative: Update passes taken - held, so a bitmap larger than its reservation
    // raises used here, without a test against the budget.
    void Release(int64_t n)
    {
        MutexLocker guard(lock);
        used -= n;
    }

    // On a decoding thread: one decode is over; the window hears of it
    // unless a notice is already on its way.
    void JobOver()
    {
        MutexLocker guard(lock);
        outstanding--;
        if (window == nullptr || noticePosted)
            return;
        // Set before posting: the lock is let go between attempts, and another decode ending in
        // that gap must see that this thread is already at it.
        noticePosted = true;
        BMessage notice(kMsgPicturesDecoded);
        for (int i = 0; i < kNoticeAttempts; i++) {
            // Posted under the lock, because the page's destructor takes the same lock to clear
            // window and so cannot do it during the call.
            status_t s = window->PostMessage(&notice);
            if (s == B_OK)
                return;
            if (s != B_WOULD_BLOCK)
                break;
            guard.Unlock();
            std::this_thread::sleep_for(kNoticePause);
            guard.Lock();
            if (window == nullptr)
                return;
        }
        // With the mark cleared, the next decode to end tries to post again.
        noticePosted = false;
        DiagErr("PagePictures: cannot tell the window that pictures are decoded\n");
    }

    Mutex lock;
    BLooper* window VN_GUARDED_BY(lock);   // not owned; null once the page is gone
    bool noticePosted VN_GUARDED_BY(lock) = false;
    int outstanding VN_GUARDED_BY(lock) = 0;
    const int64_t budget;
    int64_t used VN_GUARDED_BY(lock) = 0;
};

PagePictures::PagePictures(BLooper* window, int64_t b) : budget(b), shared(std::make_shared<Shared>(window, b)) {}

PagePictures::~PagePictures()
{
    // Dropped before the lock is taken: a Picture that dies here calls Release, which takes the
    // same lock.
    pictures.clear();
    MutexLocker guard(shared->lock);
    shared->window = nullptr;
}

PagePictures::Picture::~Picture()
{
    // The exchange leaves 0 behind, so the counter cannot give the same bytes back twice.
    if (reserved && shared)
        shared->Release(reserved->exchange(0));
}

PagePictures::Picture::State PagePictures::Picture::Update()
{
    if (state != kDecoding || !job || !job->IsOver())
        return state;
    switch (job->GetOutcome()) {
    case DecodeJob::Outcome::kDecoded:
        bitmap = job->TakeBitmap();
        state = bitmap ? kReady : kUndecodable;
        break;
    case DecodeJob::Outcome::kRefused:
        state = kRefused;
        DiagErr("PagePictures: %s is not shown: the page's pictures would need more than %lld MiB\n", url.c_str(),
            static_cast<long long>(shared->budget >> 20));
        break;
    case DecodeJob::Outcome::kUndecodable:
        state = kUndecodable;
        break;
    }
    // The budget holds what the pixels really take.
    int64_t held = bitmap ? int64_t(bitmap->BitsLength()) : 0;
    // A 100 x 50 picture reserved 20000 bytes. If decoding failed, held is 0 and all 20000 go
    // back; if the bitmap has rows padded to 20800 bytes in total, Release(-800) adds the
    // difference.
    int64_t taken = reserved->exchange(held);
    if (taken != held)
        shared->Release(taken - held);
    // Without a job, later calls return the settled state at once.
    job.reset();
    return state;
}

std::unique_ptr<Url> PagePictures::Fetch(const Document* document, const char* location, bool reformat,
    const char* who)
{
    const Url* page = document ? document->url.get() : nullptr;
    const Protocol* named = Url::ProtocolOf(location);
    if (page && page->GetProtocol() && page->GetProtocol()->hasHost && named && named->id == kProtocolFile) {
        DiagErr("%s: a remote page may not read the local file %s\n", who, location);
        return nullptr;
    }
    // A picture is fetched no further than its decoder reads.
    UrlQuery query;
    query.url.SetLiteral(location ? location : "");
    query.pictureLimit = BTranslationUtils::kMaxEncodedSize;
    auto url = std::make_unique<Url>(&query, page, true, reformat);
    if (!url->IsValid()) {
        DiagErr("%s: invalid location %s (%s)\n", who, location, url->InvalidReason());
        return nullptr;
    }
    return url;
}

// Failures are remembered too: an undecodable or refused picture stays under its key, and asking
// again returns it without a new decode, whatever resource is passed then.
std::shared_ptr<PagePictures::Picture> PagePictures::Request(const char* url, Resource* resource)
{
    std::string key = url ? url : "";
    auto it = pictures.find(key);
    if (it != pictures.end())
        return it->second;
    std::shared_ptr<Picture> picture = Start(key, resource);
    pictures.emplace(key, picture);
    return picture;
}

std::shared_ptr<PagePictures::Picture> PagePictures::Request(const std::string& key, const std::string& data)
{
    auto it = pictures.find(key);
    if (it != pictures.end())
        return it->second;
    std::shared_ptr<Picture> picture = StartDecode(key, std::string(), data);
    pictures.emplace(key, picture);
    return picture;
}

std::shared_ptr<PagePictures::Picture> PagePictures::Start(const std::string& key, Resource* resource)
{
    std::string path;
    std::string bytes;
    const char* file = resource ? resource->CachedFile() : nullptr;
    BPositionIO* data = resource && !file ? resource->Data() : nullptr;
    if (file) {
        path = file;
    } else if (data) {
        // The bytes are copied here, on the window's thread, which is the
        // only one that reads the resource's stream.
        off_t size = 0;
        // The size is tested before bytes grows, so an oversized stream costs no memory here.
        if (data->GetSize(&size) != B_OK || size < 0 || size > BTranslationUtils::kMaxEncodedSize)
            return Undecodable(key);
        bytes.resize(size_t(size));
        if (size > 0 && data->ReadAt(0, &bytes[0], bytes.size()) != ssize_t(size))
            return Undecodable(key);
    } else {
        return Undecodable(key);
    }
    return StartDecode(key, std::move(path), std::move(bytes));
}

std::shared_ptr<PagePictures::Picture> PagePictures::NewPicture(const std::string& key)
{
    auto picture = std::make_shared<Picture>();
    picture->url = key;
    picture->shared = shared;
    picture->reserved = std::make_shared<std::atomic<int64_t>>(0);
    return picture;
}

// There is no job and no reservation, so Update returns the state at once and no notice is sent
// for it.
std::shared_ptr<PagePictures::Picture> PagePictures::Undecodable(const std::string& key)
{
    std::shared_ptr<Picture> picture = NewPicture(key);
    picture->state = Picture::kUndecodable;
    return picture;
}

std::shared_ptr<PagePictures::Picture> PagePictures::StartDecode(const std::string& key, std::string path,
    std::string bytes)
{
    if (path.empty() && bytes.size() > size_t(BTranslationUtils::kMaxEncodedSize))
        return Undecodable(key);
    std::shared_ptr<Picture> picture = NewPicture(key);
    // The job takes its bytes from the budget before any pixel exists; the
    // Picture settles the count when it collects the result.
    std::shared_ptr<Shared> s = shared;
    // The callbacks share the counter and not the Picture, so a running job neither keeps the
    // Picture alive nor touches it after its end.
    std::shared_ptr<std::atomic<int64_t>> reserved = picture->reserved;
    auto admit = [s, reserved](int32 width, int32 height) {
        // Widened before multiplying: 50000 x 50000 x 4 is 10000000000, more than 32 bits hold.
        int64_t need = int64_t(width) * int64_t(height) * 4;
        if (!s->Reserve(need))
            return false;
        reserved->store(need);
        return true;
    };
    auto finished = [s] { s->JobOver(); };
    {
        MutexLocker guard(shared->lock);
        // Counted before the job starts, because finished may run on a decoding thread before
        // Decode has returned. The lock is released first, as JobOver takes it too.
        shared->outstanding++;
    }
    picture->job = path.empty() ? BitmapDecoder::Decode(std::move(bytes), admit, finished)
                                : BitmapDecoder::DecodeFile(std::move(path), admit, finished);
    return picture;
}

// To be called before the pictures are collected: a decode that ends during the layout then posts
// a notice of its own. Clearing the mark afterwards could leave such a decode unreported.
void PagePictures::NoticeTaken()
{
    MutexLocker guard(shared->lock);
    shared->noticePosted = false;
}

int PagePictures::Decoding() const
{
    MutexLocker guard(shared->lock);
    return shared->outstanding;
}

int64_t PagePictures::Used() const
{
    MutexLocker guard(shared->lock);
    return shared->used;
}
