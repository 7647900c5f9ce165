#pragma once

// The cookie store's asker in a session with windows: each question opens
// a CookieQuestionDialog on the GUI thread and the worker that asked waits
// for the answer, one question at a time (a second worker waits its turn,
// and finds the answer remembered if the person asked for that).
//
// The worker waits at most the time limit, and stops waiting at once when
// its exchange is abandoned (a window closing, a quit); the question is
// then taken back (its dialog closes) and the cookie refused, with one line
// on standard error. Asked on the GUI thread itself, which cannot wait for
// its own answer, it refuses at once with one line.
//
// Threads: Ask from any thread but the GUI thread's wait.

#include "Engine/Loading/CookieAsker.h"
#include "Platform/Core/Mutex.h"

class WindowCookieAsker : public CookieAsker {
public:
    explicit WindowCookieAsker(int timeLimitMs = 120000);
    CookieAnswer Ask(const CookieQuestion& question, bool* remember) override;

private:
    Mutex turn;   // held by the worker whose question is open
    int limitMs;
};
