#include "Engine/Base/Events.h"

#include "Engine/Base/Assert.h"
#include "Engine/Base/Trace.h"
#include "Platform/Core/SupportDefs.h"

Events::Events() : SIZE(50), slots{} {}

void Events::Add(int code, bool noduplicate)
{
    VN_ASSERT("Engine/Event", count<SIZE);
    VN_ASSERT("Engine/Event", noduplicate == false);
    slots[(oldest + count) % SIZE] = code;
    count++;
    if (TraceOn(kTraceEvents)) {
        char text[5];
        FourCCMemoryOrder(uint32(code), text);
        DiagOut("Events::Add %4s\n", text);
    }
}

int Events::NextEvent()
{
    if (count <= 0)
        return 0;
    int code = slots[oldest];
    oldest++;
    if (oldest >= SIZE)
        oldest = 0;
    count--;
    return code;
}

void EventProcessor::Queue(int code)
{
    // A page may ask for more passes than the ring holds (a script writing
    // many times, many images arriving at once): handling what is queued
    // first keeps the order and never overflows.
    if (events.IsFull())
        Drain();
    events.Add(code);
}

void EventProcessor::Drain()
{
    for (int code = events.NextEvent(); code != 0; code = events.NextEvent())
        Process(code);
}
