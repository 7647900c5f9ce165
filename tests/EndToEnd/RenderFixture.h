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
#include <QRect>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

using ProcessRun = VelnorRun;

// The box around the pixels of image that match (empty when none do).
inline QRect Box(const QImage& image, const std::function<bool(QRgb)>& match)
{
    QRect box;
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++)
            if (match(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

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

    // The page html rendered headless (with the extra options) and read
    // back; a null image when the run failed.
    QImage Render(const char* name, const std::string& html, const QStringList& extra = {},
        const char* size = "400x300", int ms = 30000)
    {
        std::string png = dir + "/" + name + ".png";
        QStringList args = {"--render", QString::fromStdString(png), "--size", size};
        args += extra;
        args += QString::fromStdString(Page((std::string(name) + ".html").c_str(), html));
        ProcessRun r = Velnor(args, ms);
        EXPECT_TRUE(r.finished) << name;
        EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err.substr(0, 2000);
        return r.exitCode == 0 ? QImage(QString::fromStdString(png)) : QImage();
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
