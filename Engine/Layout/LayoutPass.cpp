/*
 * Keeps passes as a stack linked through outer. The destructor finishes a pass before restoring
 * the one below, so work run by Finish there still finds it as Current; passes must end in reverse
 * order of creation.
 */
#include "Engine/Layout/LayoutPass.h"

#include "Engine/Base/Events.h"

#include <cstddef>

namespace {
thread_local LayoutPass* current = nullptr;
}

LayoutPass::LayoutPass() : outer(current) { current = this; }

LayoutPass::~LayoutPass()
{
    Finish();
    current = outer;
}

LayoutPass* LayoutPass::Current() { return current; }

void LayoutPass::Defer(EventProcessor* p) { deferred.push_back(p); }

void LayoutPass::AtEnd(Finisher* f) { finishers.push_back(f); }

void LayoutPass::Finish()
{
    // Draining may defer more work (an index, not an iterator).
    for (size_t i = 0; i < deferred.size(); i++)
        deferred[i]->Drain();
    deferred.clear();
    for (Finisher* f : finishers)
        f->PassEnded();
    finishers.clear();
}
