#pragma once

// LayoutPass: one formatting pass of a document on this thread. While it
// lives it is the thread's current pass; elements that put part of their
// placement off to the end of the pass (a table repositions its rows and
// cells once, after its lines have grown) queue their event processor with
// it, and Finish drains each queued one once, in the order they asked.
// Without a current pass such elements do the work at once. Once every
// box has its final size, Finish tells the finishers that asked (a table
// moves its cells' content to where VALIGN puts it), in the order they
// asked.
//
// Thread: the window's; one pass per thread at a time (a nested pass hides
// the outer one until it ends).

#include <vector>

class EventProcessor;

class LayoutPass {
public:
    // What is done with the boxes of the pass once they are final.
    class Finisher {
    public:
        virtual void PassEnded() = 0;

    protected:
        ~Finisher() = default;
    };

    LayoutPass();
    ~LayoutPass();
    LayoutPass(const LayoutPass&) = delete;
    LayoutPass& operator=(const LayoutPass&) = delete;

    static LayoutPass* Current();
    // p's queue is drained when the pass finishes (p must live until then).
    void Defer(EventProcessor* p);
    // f is told when the boxes are final (f must live until then).
    void AtEnd(Finisher* f);
    void Finish();

private:
    std::vector<EventProcessor*> deferred;   // not owned
    std::vector<Finisher*> finishers;        // not owned
    LayoutPass* outer;
};
