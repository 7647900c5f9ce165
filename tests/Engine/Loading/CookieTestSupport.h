#pragma once

// Helpers of the cookie store tests: standard error captured, the cookie
// preference set for a scope, and an asker that answers from a script.

#include "Engine/Loading/CookieAsker.h"
#include "Prefs/Model/Pref.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Captures standard error while it lives; Take returns what came so far.
class CapturedErr {
public:
    CapturedErr() { testing::internal::CaptureStderr(); }
    ~CapturedErr() { testing::internal::GetCapturedStderr(); }
    std::string Take()
    {
        std::string s = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        return s;
    }
};

class ScopedCookieAction {
public:
    explicit ScopedCookieAction(cookie_action action) : old(Pref::Default.CookieActionCopy())
    {
        Pref::Default.SetCookieAction(action);
    }
    ~ScopedCookieAction() { Pref::Default.SetCookieAction(old); }

private:
    cookie_action old;
};

// Answers each question with the next scripted answer (then kReject), and
// keeps the questions.
class ScriptedAsker : public CookieAsker {
public:
    CookieAnswer Ask(const CookieQuestion& q, bool* remember) override
    {
        std::lock_guard<std::mutex> l(lock);
        questions.push_back(q);
        if (next >= answers.size()) {
            *remember = false;
            return CookieAnswer::kReject;
        }
        *remember = answers[next].second;
        return answers[next++].first;
    }

    std::mutex lock;
    std::vector<std::pair<CookieAnswer, bool>> answers;   // the answer, and whether to remember it
    std::vector<CookieQuestion> questions;
    size_t next = 0;
};
