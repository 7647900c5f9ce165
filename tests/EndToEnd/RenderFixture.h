#pragma once

// The real binary, headless, for end-to-end tests: runs build/velnor in a
// private folder with its own settings while the test's event loop keeps
// turning (for servers living in the test), writes pages into that folder,
// and counts pixels of the pictures it renders.

#include "tests/Support/TestPaths.h"
#include "tests/Support/VelnorProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

using ProcessRun = VelnorRun;

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("velnor-e2e");
        ASSERT_FALSE(dir.empty());
        config = dir + "/config";
        ASSERT_EQ(QDir().mkpath(QString::fromStdString(config)), true);
    }

    // Runs build/velnor with args in the test's folder and settings.
    ProcessRun Velnor(const QStringList& args, int ms = 30000) { return RunVelnor(args, config, dir, ms); }

    std::string Page(const char* name, const std::string& html)
    {
        std::string path = dir + "/" + name;
        std::ofstream(path) << html;
        return "file://" + path;
    }

    static int Count(const QImage& image, const std::function<bool(QRgb)>& match)
    {
        int n = 0;
        for (int y = 0; y < image.height(); y++)
            for (int x = 0; x < image.width(); x++)
                n += match(image.pixel(x, y));
        return n;
    }
    static bool Dark(QRgb c) { return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100; }
    static bool LinkBlue(QRgb c) { return qBlue(c) > 180 && qRed(c) < 90 && qGreen(c) < 90; }
    // Rows in which at least min pixels are dark.
    static std::vector<int> DarkRows(const QImage& image, int min)
    {
        std::vector<int> rows;
        for (int y = 0; y < image.height(); y++) {
            int n = 0;
            for (int x = 0; x < image.width(); x++)
                n += Dark(image.pixel(x, y));
            if (n >= min)
                rows.push_back(y);
        }
        return rows;
    }

    std::string dir;
    std::string config;
};
