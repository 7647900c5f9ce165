#pragma once

// A script context of its own, outside any parse, with the limits a test
// gives it; what its runs write on standard error is collected.

#include "Engine/Reader/DocFormater.h"
#include "Engine/Script/JsCtx.h"

#include <gtest/gtest.h>

#include <string>

struct ScriptContext {
    DocFormater formatter;
    JsCtx ctx;
    std::string err;

    explicit ScriptContext(const JsCtx::Limits& limits = {})
    {
        ctx.Init(&formatter);
        ctx.SetLimits(limits);
    }
    void Run(const char* code, JsCtx::Origin origin = JsCtx::Origin::kParse)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ctx.Execute(code, origin);
        testing::internal::GetCapturedStdout();
        err += testing::internal::GetCapturedStderr();
    }
};
