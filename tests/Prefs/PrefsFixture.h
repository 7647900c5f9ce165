#pragma once

// A private settings directory for one test: $XDG_CONFIG_HOME points at a
// new temporary folder (with its "Velnor" folder) while the test runs.

#include "tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

class PrefsFixture : public testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        hadOld = old != nullptr;
        if (old)
            oldConfig = old;
        dir = MakeTempDir("velnor-prefs");
        ASSERT_FALSE(dir.empty());
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        ASSERT_EQ(mkdir((dir + "/Velnor").c_str(), 0755), 0);
    }
    void TearDown() override
    {
        if (hadOld)
            setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::string command = "rm -rf '" + dir + "'";
        (void)std::system(command.c_str());
    }
    std::string SettingsFile() const { return dir + "/Velnor/Velnor"; }

    std::string dir;
    std::string oldConfig;
    bool hadOld = false;
};
