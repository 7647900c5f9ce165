/*
 * Checks that a BQtLooper takes messages from many threads and handles them on the GUI thread
 * through the Qt event loop. The test thread is that GUI thread, so a posted message is handled
 * only while the test processes events or calls DispatchPending. TestQtLooper records what it
 * handled and lets a test run code inside the handler. The later tests cover a full queue,
 * quitting from inside and outside a handler, and wake-ups that arrive after the looper is gone.
 */
#include "Platform/Core/QtLooper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Records each handled message and counts calls made on the wrong thread, without the looper's
// lock, or with another current message. The mutex guards seen.
class TestQtLooper : public BQtLooper {
public:
    explicit TestQtLooper(int32 capacity = 100) : BQtLooper("window", capacity) {}
    // Quit has to run here, while hook, mutex and seen still exist; by the time the base
    // destructor runs they are gone.
    ~TestQtLooper() override { Quit(); }

    void MessageReceived(BMessage* message) override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread() || !IsLocked()
            || CurrentMessage() != message)
            ++wrongContext;
        // The hook runs before the message is recorded, so Count() goes up only after the hook has
        // returned. The mutex is not held yet, so a hook may block or call Count() itself.
        if (hook)
            hook(message);
        std::lock_guard<std::mutex> guard(mutex);
        seen.push_back(message->what);
    }
    bool QuitRequested() override { return allowQuit; }

    size_t Count()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return seen.size();
    }
    std::vector<uint32> Seen()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return seen;
    }

    std::function<void(BMessage*)> hook;
    std::atomic<int> wrongContext {0};
    bool allowQuit = true;
    std::mutex mutex;
    std::vector<uint32> seen;
};

// Runs the Qt event loop of this (the GUI) thread until done() or 5 s.
bool ProcessUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 5000)
            return false;
        // The 10 ms cap brings control back so that done() and the time limit are checked again
        // even when events keep coming.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs for the whole time given. It suits checks that nothing more happens, for which there is no
// condition to wait for.
void ProcessFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}   // namespace

TEST(QtLooperThreadTest, PostsFromThreadsAreHandledOnTheGuiThread)
{
    // The capacity must exceed all 301 messages, 1 and 3 times 100. Nothing is handled until the
    // posters are joined, so with a smaller queue they would retry on B_WOULD_BLOCK forever.
    TestQtLooper looper(1000);
    ASSERT_EQ(looper.PostMessage(FourCC("CURL")), B_OK);   // before Run: waits
    EXPECT_EQ(looper.Run(), 1);
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t) {
        posters.emplace_back([&looper] {
            for (int i = 0; i < 100; ++i) {
                BMessage message(FourCC("ULDD"));
                message.AddBool("reformat", true);
                while (looper.PostMessage(&message) == B_WOULD_BLOCK)
                    std::this_thread::yield();
            }
        });
    }
    for (std::thread& poster : posters)
        poster.join();
    ASSERT_TRUE(ProcessUntil([&] { return looper.Count() == 301; }));
    // Threads may interleave their messages freely, but the one posted before Run must still come
    // first.
    EXPECT_EQ(looper.Seen().front(), FourCC("CURL"));
    EXPECT_EQ(looper.wrongContext, 0);
}

TEST(QtLooperThreadTest, BoundedAndDispatchPending)
{
    TestQtLooper looper(2);
    looper.Run();
    EXPECT_EQ(looper.PostMessage(1), B_OK);
    EXPECT_EQ(looper.PostMessage(2), B_OK);
    // The third post is refused at once and not queued, which is why 3 never shows up below.
    EXPECT_EQ(looper.PostMessage(3), B_WOULD_BLOCK);
    // Handles the queue directly on this thread, without going through the event loop.
    looper.DispatchPending();
    EXPECT_EQ(looper.Seen(), (std::vector<uint32> {1, 2}));
    // The wake-up event already posted finds nothing left to do.
    ProcessFor(20);
    EXPECT_EQ(looper.Count(), 2u);

    // Messages posted by a handler wait for the next turn.
    looper.hook = [&](BMessage* message) {
        if (message->what == 4)
            looper.PostMessage(5);
    };
    looper.PostMessage(4);
    looper.DispatchPending();
    // DispatchPending takes only what was queued when it began. The 5 posted while 4 was handled
    // is left for the event loop, which brings the count to 4.
    EXPECT_EQ(looper.Seen(), (std::vector<uint32> {1, 2, 4}));
    ASSERT_TRUE(ProcessUntil([&] { return looper.Count() == 4; }));
}

TEST(QtLooperThreadTest, QuitFromAnotherThreadWaitsForTheHandler)
{
    // Plainly, and under the looper's lock as an owner would (the handler
    // may then be waiting for that lock with the next message in hand).
    for (bool underLock : {false, true}) {
        SCOPED_TRACE(underLock ? "under the lock" : "without the lock");
        // Each turn needs a new looper, since one that has quit accepts no more messages.
        TestQtLooper looper;
        looper.Run();
        std::atomic<bool> reached {false};
        std::atomic<bool> finished {false};
        // The wait for an empty queue is capped at 500 turns of 10 ms, about 5 s, so the handler
        // returns even if Quit never empties it.
        looper.hook = [&](BMessage* message) {
            if (message->what != 1)
                return;
            reached = true;
            // Without the lock, stay until Quit has emptied the queue (so 2
            // is surely dropped), then a while longer.
            for (int i = 0; !underLock && i < 500 && looper.CountQueued() > 0; ++i)
                std::this_thread::sleep_for(10ms);
            std::this_thread::sleep_for(50ms);
            finished = true;
        };
        looper.PostMessage(1);
        looper.PostMessage(2);
        std::atomic<bool> finishedWhenQuitReturned {false};
        std::thread quitter([&] {
            // Quit must not start before the handler is running, or message 1 itself could be
            // dropped.
            while (!reached)
                std::this_thread::yield();
            if (underLock)
                looper.Lock();
            looper.Quit();
            // Copied as soon as Quit returns: it is true only if Quit waited for the handler to
            // end.
            finishedWhenQuitReturned = finished.load();
            if (underLock)
                looper.Unlock();
        });
        // Events must be processed before the join. The handler runs on this thread, and the
        // quitter spins until the handler has set reached.
        ASSERT_TRUE(ProcessUntil([&] { return finished.load(); }));
        quitter.join();
        EXPECT_TRUE(finishedWhenQuitReturned);
        // Gives a wake-up that is still pending the chance to run, so that a message handled after
        // Quit would show in seen.
        ProcessFor(20);
        std::vector<uint32> seen = looper.Seen();
        if (underLock) {
            // 2 may have been handled before the quitter got the lock.
            EXPECT_TRUE(seen == std::vector<uint32> {1} || seen == (std::vector<uint32> {1, 2}));
        } else {
            EXPECT_EQ(seen, std::vector<uint32> {1});   // 2 was dropped
        }
        EXPECT_EQ(looper.PostMessage(3), B_BAD_PORT_ID);
        EXPECT_FALSE(looper.IsRunning());
    }
}

TEST(QtLooperThreadTest, QuitOnTheGuiThreadAndQuitRequested)
{
    TestQtLooper looper;
    looper.Run();
    looper.hook = [&](BMessage* message) {
        // Here Quit is called from within the handler. It can't wait for that handler to end, as
        // it would be waiting for itself, but it still drops message 2.
        if (message->what == 1)
            looper.Quit();
    };
    looper.PostMessage(1);
    looper.PostMessage(2);
    ProcessFor(30);
    EXPECT_EQ(looper.Seen(), std::vector<uint32> {1});
    EXPECT_EQ(looper.PostMessage(3), B_BAD_PORT_ID);
    looper.Quit();   // again: harmless

    TestQtLooper asked;
    // While QuitRequested answers false the looper stays open and goes on to handle 7. Once it
    // answers true, the same message closes the looper and 8 is refused.
    asked.allowQuit = false;
    asked.Run();
    asked.PostMessage(B_QUIT_REQUESTED);
    asked.PostMessage(7);
    ASSERT_TRUE(ProcessUntil([&] { return asked.Count() == 1; }));
    asked.allowQuit = true;
    asked.PostMessage(B_QUIT_REQUESTED);
    ProcessFor(20);
    EXPECT_EQ(asked.PostMessage(8), B_BAD_PORT_ID);
}

TEST(QtLooperThreadTest, DestroyedWithAWakeUpPending)
{
    auto looper = std::make_unique<TestQtLooper>();
    looper->Run();
    looper->PostMessage(1);
    looper.reset();   // the queued wake-up outlives the looper
    // Delivers the leftover wake-up, which must not touch the destroyed looper.
    ProcessFor(20);

    // Without Run a message is accepted but only waits in the queue; processing events doesn't
    // deliver it.
    TestQtLooper notRun;
    EXPECT_EQ(notRun.PostMessage(1), B_OK);
    ProcessFor(10);
    EXPECT_EQ(notRun.Count(), 0u);
}
