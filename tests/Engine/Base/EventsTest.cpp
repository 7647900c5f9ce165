#include "Engine/Base/Events.h"
#include "Engine/Base/Trace.h"

#include <gtest/gtest.h>

#include <vector>

TEST(EventsTest, FiftyCodesInOrderThenZero)
{
    Events e;
    EXPECT_EQ(e.SIZE, 50);
    EXPECT_EQ(e.NextEvent(), 0);
    for (int i = 1; i <= 50; i++)
        e.Add(i);
    EXPECT_TRUE(e.IsFull());
    for (int i = 1; i <= 50; i++)
        EXPECT_EQ(e.NextEvent(), i);
    EXPECT_EQ(e.NextEvent(), 0);
    EXPECT_EQ(e.Count(), 0);
}

TEST(EventsTest, RingWrapsAround)
{
    Events e;
    // Forty in and thirty out leave ten, so the next forty fill the ring to exactly 50 while its
    // contents cross the end of the array.
    for (int i = 0; i < 40; i++)
        e.Add(1000 + i);
    for (int i = 0; i < 30; i++)
        EXPECT_EQ(e.NextEvent(), 1000 + i);
    for (int i = 40; i < 80; i++)   // slots 40..49, then 0..29
        e.Add(1000 + i);
    EXPECT_EQ(e.Count(), 50);
    for (int i = 30; i < 80; i++)
        EXPECT_EQ(e.NextEvent(), 1000 + i);
    EXPECT_EQ(e.NextEvent(), 0);
}

TEST(EventsTest, TraceWritesTheCodeInMemoryOrder)
{
    uint32_t saved = enableTrace.load();
    enableTrace = saved | kTraceEvents;
    Events e;
    testing::internal::CaptureStdout();
    e.Add(kEventFormat);
    e.Add(kEventExpose);
    std::string out = testing::internal::GetCapturedStdout();
    enableTrace = saved;
    EXPECT_EQ(out, "Events::Add MROF\nEvents::Add OPXE\n");

    enableTrace = saved & ~kTraceEvents;
    testing::internal::CaptureStdout();
    e.Add(kEventUpdate);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    enableTrace = saved;
}

TEST(EventsDeathTest, PreconditionsAreAsserted)
{
    // The threadsafe style runs the test binary anew for each death test, which avoids forking a
    // process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Events e;
            for (int i = 0; i < 51; i++)
                e.Add(kEventFormat);
        },
        "Engine/Event: assertion failed: count<SIZE");
    EXPECT_DEATH(
        {
            Events e;
            e.Add(kEventFormat, true);
        },
        "Engine/Event: assertion failed: noduplicate == false");
}

namespace {
class Recorder : public EventProcessor {
public:
    void Process(int code) override
    {
        // Appends in call order, so seen shows both which codes were handled and in what sequence.
        seen.push_back(code);
        maxQueued = std::max(maxQueued, int(events.Count()));
    }
    std::vector<int> seen;
    int maxQueued = 0;
};
}

TEST(EventsTest, QueueDrainsAFullRingFirst)
{
    Recorder r;
    // Of the 120 codes, two full rings of 50 are handled during the loop and the last 20 stay
    // queued.
    for (int i = 1; i <= 120; i++)
        r.Queue(i);
    // The first 100 were handled when the ring filled up, in order.
    ASSERT_EQ(r.seen.size(), 100u);
    EXPECT_EQ(r.events.Count(), 20);
    r.Drain();
    ASSERT_EQ(r.seen.size(), 120u);
    for (int i = 0; i < 120; i++)
        EXPECT_EQ(r.seen[size_t(i)], i + 1);
    EXPECT_EQ(r.events.Count(), 0);
    r.Drain();   // draining an empty queue does nothing
    EXPECT_EQ(r.seen.size(), 120u);
}
