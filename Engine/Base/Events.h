#pragma once

// A fixed ring of 50 event codes and the interface that processes them.

#include <cstdint>

constexpr int32_t kEventExpose = 0x4558504F;   // 'EXPO': full drawing pass
constexpr int32_t kEventUpdate = 0x45584E44;   // 'EXND': refresh drawing pass
constexpr int32_t kEventFormat = 0x464F524D;   // 'FORM': lay out again

class Events {
public:
    Events();
    // The caller must not add to a full queue and must pass noduplicate
    // false; both are asserted (source "Engine/Event").
    void Add(int code, bool noduplicate = false);
    // The oldest code, or 0 when the queue is empty.
    int NextEvent();
    int32_t Count() const { return count; }
    bool IsFull() const { return count >= SIZE; }

    const int32_t SIZE;
    int32_t slots[50];
    int32_t oldest = 0;
    int32_t count = 0;
};

class EventProcessor {
public:
    virtual ~EventProcessor() = default;
    virtual void Process(int code) = 0;

    // Adds a code; when the queue is full it first drains it (processing
    // each code), so that a burst of requests never overflows the ring.
    void Queue(int code);
    // Processes queued codes until the queue is empty.
    void Drain();

    Events events;
};
