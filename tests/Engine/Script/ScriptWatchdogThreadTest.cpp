// The watchdog thread against the thread that runs scripts: runs ended
// just as their budget runs out, and endless loops stopped one after the
// other in one interpreter.
#include "Engine/Script/ScriptWatchdog.h"
#include "tests/Engine/Script/ScriptContext.h"
#include "tests/Support/TextCount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

TEST(ScriptWatchdogThreadTest, AStopBelongsToItsRunOnly)
{
    std::atomic<int> stops{0};
    ScriptWatchdog watchdog([&] { stops++; });
    int overTime = 0;
    for (int i = 0; i < 300; i++) {
        watchdog.Arm(i % 3, size_t(1) << 40);   // budgets of 0 to 2 ms: some runs end first, some are stopped
        int before = stops.load();
        ScriptWatchdog::Verdict v = watchdog.Disarm();
        if (v == ScriptWatchdog::Verdict::kOverTime)
            overTime++;
        // Nothing arrives for a run after Disarm; every stop was reported.
        EXPECT_EQ(stops.load(), overTime);
        EXPECT_GE(stops.load(), before);
    }
    EXPECT_GT(ScriptWatchdog::ResidentBytes(), 0u);
}

TEST(ScriptWatchdogThreadTest, EndlessLoopsAreStoppedOneAfterTheOther)
{
    JsCtx::Limits limits;
    limits.timeMs = 50;
    ScriptContext c(limits);
    for (int i = 0; i < 4; i++)
        c.Run("var turns = 0; while (true) turns++;");
    c.Run("if (turns === 0) throw 'never ran';");
    EXPECT_EQ(Count(c.err, "ran longer than 50 ms"), 4u) << c.err;
    EXPECT_EQ(c.err.find("never ran"), std::string::npos) << c.err;
}
