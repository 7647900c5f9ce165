/*
 * Drives a message loop from outside and inside its own thread. A recording subclass notes each
 * delivered message and runs a hook, and a gate holds the loop inside a handler so the queue can
 * be arranged without racing it. The tests then cover order, the queue limit, quitting and the
 * recursive lock. Two locks are in play: the looper's own, held during delivery, and the
 * recorder's mutex, which guards what was noted. Hooks must be set before Run, since the loop's
 * thread reads them without a lock.
 */
#include "Platform/Core/Looper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Records what it receives and runs an optional hook on the loop's thread.
class TestLooper : public BLooper {
public:
    explicit TestLooper(int32 capacity = 50) : BLooper("test looper", B_DISPLAY_PRIORITY, capacity) {}
    // Quit must run here and not just in the base class. By the time a base destructor runs, the
    // hook, mutex and vectors are gone, while the loop's thread could still be using them.
    ~TestLooper() override { Quit(); }

    void MessageReceived(BMessage* message) override
    {
        // Both facts are sampled before the hook, which may itself quit the looper or wait for a
        // long time.
        bool locked = IsLocked();
        bool current = CurrentMessage() == message;
        if (hook)
            hook(message);
        // Taken only after the hook, so a hook blocked at a gate does not block Seen. It also
        // means a message counts as seen only when its hook has finished.
        std::lock_guard<std::mutex> guard(mutex);
        seen.push_back(message->what);
        allLocked = allLocked && locked;
        allCurrent = allCurrent && current;
        threads.push_back(std::this_thread::get_id());
        changed.notify_all();
    }
    bool QuitRequested() override
    {
        // Counted even when the answer is no, so a test can tell a refused request from one that
        // was not delivered.
        ++quitRequests;
        return allowQuit.load();
    }

    // Waits until count messages have arrived; false after a second.
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> guard(mutex);
        // The condition looks at the recorded count, so messages that came in before the wait
        // began are not missed.
        return changed.wait_for(guard, 5s, [&] { return seen.size() >= count; });
    }
    // Returns a copy made under the mutex, because the loop may append at the same moment.
    std::vector<uint32> Seen()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return seen;
    }

    std::function<void(BMessage*)> hook;
    // Atomic because the test thread changes it while the loop's thread is running.
    std::atomic<bool> allowQuit {true};
    std::atomic<int> quitRequests {0};
    std::mutex mutex;
    std::condition_variable changed;
    // This list, the thread ids and the two flags below are written under mutex and must be read
    // under it while the loop runs.
    std::vector<uint32> seen;
    std::vector<std::thread::id> threads;
    bool allLocked = true;
    bool allCurrent = true;
};

// A gate the loop's thread waits at until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    bool reached = false;
    // Reports arrival first and then blocks. Both sides share one condition variable, so each
    // waits on its own flag. The gate does not close again: a later Wait passes straight through.
    void Wait()
    {
        std::unique_lock<std::mutex> guard(mutex);
        reached = true;
        cv.notify_all();
        cv.wait(guard, [&] { return open; });
    }
    bool WaitReached()
    {
        // The time limit turns a loop that does not arrive into a failed assertion instead of a
        // hanging test.
        std::unique_lock<std::mutex> guard(mutex);
        return cv.wait_for(guard, 5s, [&] { return reached; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> guard(mutex);
        open = true;
        cv.notify_all();
    }
};

bool WaitUntilStopped(BLooper& looper)
{
    // Polls for up to 500 * 10 ms = 5 seconds. This is for quits carried out on the loop's own
    // thread, where no Quit call here waits for the end.
    for (int i = 0; i < 500 && looper.IsRunning(); ++i)
        std::this_thread::sleep_for(10ms);
    return !looper.IsRunning();
}

}   // namespace

TEST(LooperThreadTest, DeliversInOrderOnItsOwnThreadLocked)
{
    TestLooper looper;
    EXPECT_STREQ(looper.Name(), "test looper");
    EXPECT_EQ(looper.Priority(), B_DISPLAY_PRIORITY);
    EXPECT_EQ(looper.Capacity(), 50);
    EXPECT_FALSE(looper.IsRunning());
    EXPECT_GT(looper.Run(), 0);
    EXPECT_TRUE(looper.IsRunning());
    EXPECT_EQ(looper.Run(), B_ERROR);   // only once

    BMessage message(FourCC("GIMG"));
    message.AddString("url", "http://a/");
    ASSERT_EQ(looper.PostMessage(&message), B_OK);
    message.ReplaceString("url", "changed after posting");
    for (uint32 i = 1; i <= 20; ++i)
        ASSERT_EQ(looper.PostMessage(i), B_OK);
    // One GIMG message and twenty numbered ones make 21. GIMG takes index 0, which is why seen[i]
    // equals i below.
    ASSERT_TRUE(looper.WaitFor(21));
    std::vector<uint32> seen = looper.Seen();
    EXPECT_EQ(seen.front(), FourCC("GIMG"));
    for (uint32 i = 1; i <= 20; ++i)
        EXPECT_EQ(seen[i], i);
    // Between messages (the loop does not hold the lock) there is none.
    looper.Lock();
    EXPECT_EQ(looper.CurrentMessage(), nullptr);
    looper.Unlock();
    std::lock_guard<std::mutex> guard(looper.mutex);
    EXPECT_TRUE(looper.allLocked);
    EXPECT_TRUE(looper.allCurrent);
    for (std::thread::id id : looper.threads)
        EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(looper.PostMessage(static_cast<const BMessage*>(nullptr)), B_BAD_VALUE);
}

TEST(LooperThreadTest, PostedMessageIsACopy)
{
    TestLooper looper;
    std::string got;
    looper.hook = [&](BMessage* message) {
        const char* url = nullptr;
        if (message->FindString("url", &url) == B_OK)
            got = url;
    };
    looper.Run();
    {
        BMessage message(1);
        message.AddString("url", "http://first/");
        ASSERT_EQ(looper.PostMessage(&message), B_OK);
    }   // the original is gone before the loop reads it
    ASSERT_TRUE(looper.WaitFor(1));
    // Stops the loop before got is read, so the string is no longer shared with another thread.
    looper.Quit();
    EXPECT_EQ(got, "http://first/");
}

TEST(LooperThreadTest, QueueIsBounded)
{
    TestLooper looper(3);
    Gate gate;
    looper.hook = [&](BMessage* message) {
        if (message->what == 1)
            gate.Wait();
    };
    looper.Run();
    ASSERT_EQ(looper.PostMessage(1), B_OK);
    // Without this wait, message 1 might still occupy one of the three places and message 4 would
    // be refused.
    ASSERT_TRUE(gate.WaitReached());   // message 1 is out of the queue, being handled
    EXPECT_EQ(looper.PostMessage(2), B_OK);
    EXPECT_EQ(looper.PostMessage(3), B_OK);
    EXPECT_EQ(looper.PostMessage(4), B_OK);
    // A full queue answers at once and does not block the poster. Message 5 is lost, as the list
    // of seen messages shows below.
    EXPECT_EQ(looper.PostMessage(5), B_WOULD_BLOCK);
    EXPECT_EQ(looper.CountQueued(), 3);
    gate.Open();
    ASSERT_TRUE(looper.WaitFor(4));
    EXPECT_EQ(looper.Seen(), (std::vector<uint32> {1, 2, 3, 4}));
    EXPECT_EQ(looper.PostMessage(6), B_OK);   // room again
    EXPECT_TRUE(looper.WaitFor(5));
}

TEST(LooperThreadTest, QuitFromAnotherThreadWaitsAndDropsQueue)
{
    TestLooper looper;
    Gate gate;
    std::atomic<bool> finished {false};
    looper.hook = [&](BMessage* message) {
        if (message->what == 1) {
            gate.Wait();
            // Keep handling until Quit has emptied the queue, then a while
            // longer: Quit must still wait for us.
            for (int i = 0; i < 500 && looper.CountQueued() > 0; ++i)
                std::this_thread::sleep_for(10ms);
            std::this_thread::sleep_for(50ms);
            finished = true;
        }
    };
    looper.Run();
    looper.PostMessage(1);
    ASSERT_TRUE(gate.WaitReached());
    looper.PostMessage(2);
    looper.PostMessage(3);
    // The gate has to open before Quit: Quit blocks this thread until the handler is done, so
    // nobody would be left to open it. Messages 2 and 3 stay queued meanwhile, because the handler
    // keeps the loop busy.
    gate.Open();
    looper.Quit();
    EXPECT_TRUE(finished);   // Quit waited for the message being handled
    EXPECT_FALSE(looper.IsRunning());
    EXPECT_EQ(looper.Seen(), std::vector<uint32> {1});
    // A looper that has quit gives a different error from a full one, so a poster can tell when
    // trying again is pointless.
    EXPECT_EQ(looper.PostMessage(4), B_BAD_PORT_ID);
    EXPECT_EQ(looper.CountQueued(), 0);
    looper.Quit();   // twice is harmless
    // Quitting is final, and the same object cannot be started a second time.
    EXPECT_EQ(looper.Run(), B_ERROR);
}

TEST(LooperThreadTest, QuitFromItsOwnThreadEndsAfterTheMessage)
{
    TestLooper looper;
    Gate gate;
    looper.hook = [&](BMessage* message) {
        if (message->what == 1) {
            gate.Wait();
            // The loop's thread cannot wait for its own end, so this call returns and the loop
            // stops once the handler is through.
            looper.Quit();
            // Still inside the message: the handler finishes normally.
            EXPECT_TRUE(looper.IsLocked());
        }
    };
    looper.Run();
    looper.PostMessage(1);
    ASSERT_TRUE(gate.WaitReached());
    looper.PostMessage(2);   // queued behind the quitting message: dropped
    gate.Open();
    // Quit ran on the other thread, so this one has to poll for the end.
    ASSERT_TRUE(WaitUntilStopped(looper));
    EXPECT_EQ(looper.Seen(), std::vector<uint32> {1});
    EXPECT_EQ(looper.PostMessage(3), B_BAD_PORT_ID);
}

TEST(LooperThreadTest, QuitRequestedDecides)
{
    TestLooper looper;
    looper.allowQuit = false;
    looper.Run();
    looper.PostMessage(B_QUIT_REQUESTED);
    looper.PostMessage(1);
    // Message 1 was queued behind the quit request. Its arrival proves that the request was
    // already answered, and that the loop went on after the refusal.
    ASSERT_TRUE(looper.WaitFor(1));
    EXPECT_EQ(looper.quitRequests, 1);
    EXPECT_TRUE(looper.IsRunning());
    looper.allowQuit = true;
    looper.PostMessage(B_QUIT_REQUESTED);
    ASSERT_TRUE(WaitUntilStopped(looper));
    EXPECT_EQ(looper.quitRequests, 2);
    EXPECT_EQ(looper.Seen(), std::vector<uint32> {1});   // never handed to MessageReceived
}

TEST(LooperThreadTest, LockIsRecursiveAndExcludesTheLoop)
{
    TestLooper looper;
    std::atomic<bool> inside {false};
    std::atomic<bool> overlap {false};
    looper.hook = [&](BMessage*) {
        // Set only while a message is being handled. The short sleep widens the window in which a
        // broken lock would be noticed.
        inside = true;
        std::this_thread::sleep_for(1ms);
        inside = false;
    };
    EXPECT_FALSE(looper.IsLocked());
    ASSERT_TRUE(looper.Lock());
    // The second Lock on the same thread must not block, and it takes two Unlocks to let go.
    ASSERT_TRUE(looper.Lock());
    EXPECT_TRUE(looper.IsLocked());
    // IsLocked answers for the calling thread: another thread gets false while this one holds the
    // lock.
    std::thread other([&] { EXPECT_FALSE(looper.IsLocked()); });
    other.join();
    looper.Unlock();
    EXPECT_TRUE(looper.IsLocked());
    looper.Unlock();
    EXPECT_FALSE(looper.IsLocked());
    looper.Unlock();   // unbalanced: reported and ignored

    looper.Run();
    for (uint32 i = 0; i < 30; ++i)
        looper.PostMessage(i);
    for (int i = 0; i < 30; ++i) {
        looper.Lock();
        // This thread holds the lock here, so a handler in progress would mean that the loop
        // delivers without it.
        if (inside)
            overlap = true;
        looper.Unlock();
        // The pause outside the lock gives the loop a chance to deliver between checks.
        std::this_thread::sleep_for(500us);
    }
    ASSERT_TRUE(looper.WaitFor(30));
    EXPECT_FALSE(overlap);
}

TEST(LooperThreadTest, QuitUnderTheLockDoesNotDeadlock)
{
    // An owner locks the looper, then tells it to quit while the loop may be
    // waiting for that lock with a message in hand.
    TestLooper looper;
    looper.Run();
    ASSERT_TRUE(looper.Lock());
    looper.PostMessage(1);
    // Gives the loop time to take message 1 and block on the lock. The expectations below hold
    // even if it has not got that far.
    std::this_thread::sleep_for(20ms);
    // The loop cannot finish while this thread owns the lock, so Quit has to let go of it, wait,
    // and take it again. Message 1 is dropped even if the loop was already holding it.
    looper.Quit();
    EXPECT_TRUE(looper.IsLocked());   // the caller's lock is given back
    looper.Unlock();
    EXPECT_FALSE(looper.IsRunning());
    EXPECT_TRUE(looper.Seen().empty());
}

TEST(LooperThreadTest, ManyPostersAndDestructionWhileRunning)
{
    // Room for 1000 means that all 4 * 200 = 800 posts fit even if the loop handles none of them
    // in time, so a refusal here would be a real failure.
    auto looper = std::make_unique<TestLooper>(1000);
    looper->Run();
    std::vector<std::thread> posters;
    std::atomic<int> accepted {0};
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                BMessage message(static_cast<uint32>(t));
                message.AddInt32("i", i);
                if (looper->PostMessage(&message) == B_OK)
                    ++accepted;
            }
        });
    }
    for (std::thread& poster : posters)
        poster.join();
    EXPECT_EQ(accepted, 800);
    ASSERT_TRUE(looper->WaitFor(800));
    // Destroying a running looper with work queued quits it first.
    for (int i = 0; i < 100; ++i)
        looper->PostMessage(9);
    // Runs the derived destructor and so Quit, with up to 100 messages still waiting.
    looper.reset();

    BLooper neverRun("idle");
    // Messages can be queued before Run. This looper is then destroyed with one waiting and no
    // thread to stop.
    EXPECT_EQ(neverRun.PostMessage(1), B_OK);
    EXPECT_EQ(neverRun.CountQueued(), 1);
}
