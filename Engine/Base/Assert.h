/*
 * Ends the process with a message on standard error when a checked condition is false.
 */
#pragma once

// Assertions for our own bugs (never for hostile input), naming their
// source: VN_ASSERT("Engine/TagStack", sp > 0).

#include "Platform/Core/Diag.h"

#include <cstdio>
#include <cstdlib>

// The test does not depend on NDEBUG, so the condition is evaluated once in every build. The
// do-while makes the macro a single statement that can stand before an else. DiagFlush comes
// before abort, which does not return.
#define VN_ASSERT(source, condition)                                                          \
    do {                                                                                      \
        if (!(condition)) {                                                                   \
            DiagFlush();                                                                      \
            std::fprintf(stderr, "%s: assertion failed: %s (%s:%d)\n", source, #condition,   \
                __FILE__, __LINE__);                                                          \
            std::abort();                                                                     \
        }                                                                                     \
    } while (0)
