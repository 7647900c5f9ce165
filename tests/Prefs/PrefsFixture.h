#pragma once

// A private settings directory for one test: $XDG_CONFIG_HOME points at a
// new temporary folder (with its "Velnor" folder) while the test runs.

#include "tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class PrefsFixture : public testing::Test {
protected:
    void SetUp() override
    {
        root = std::make_unique<PrivateConfigRoot>("velnor-prefs");
        dir = root->Path();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { root.reset(); }
    std::string SettingsFile() const { return dir + "/Velnor/Velnor"; }

    std::unique_ptr<PrivateConfigRoot> root;
    std::string dir;
};
