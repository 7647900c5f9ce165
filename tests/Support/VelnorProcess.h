#pragma once

// Runs the real browser binary (build/velnor) for end-to-end tests with a
// private settings root and working folder, its downloads going to the
// working folder's "Downloads"; the caller's event loop keeps turning
// meanwhile, so servers living in the test process answer.

#include <QStringList>

#include <string>

struct VelnorRun {
    bool finished = false;   // false: killed after the time allowed
    int exitCode = -1;       // -1 also for a crash
    std::string out;
    std::string err;
};

VelnorRun RunVelnor(const QStringList& args, const std::string& config, const std::string& workDir,
    int ms = 30000);
