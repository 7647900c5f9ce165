#pragma once

// The real binary, headless, for end-to-end tests: runs build/velnor in a
// private folder with its own settings while the test's event loop keeps
// turning (for servers living in the test), writes pages into that folder,
// and counts pixels of the pictures it renders.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/Support/TestPaths.h"

struct ProcessRun {
    int exitCode = -1;
    bool finished = false;
    std::string out;
    std::string err;
};

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("velnor-e2e");
        ASSERT_FALSE(dir.empty());
        config = dir + "/config";
        ASSERT_EQ(QDir().mkpath(QString::fromStdString(config)), true);
    }

    // Runs build/velnor with args; the event loop keeps turning meanwhile
    // (for servers living in this process).
    ProcessRun Velnor(const QStringList& args, int ms = 30000)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(config));
        env.remove("QT_QPA_PLATFORM");   // the binary chooses offscreen itself
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(dir));
        p.start(QString(VELNOR_BINARY_DIR) + "/velnor", args);
        ProcessRun r;
        if (!p.waitForStarted(5000))
            return r;
        QElapsedTimer t;
        t.start();
        while (!p.waitForFinished(20)) {
            QCoreApplication::processEvents();
            if (t.elapsed() > ms) {
                p.kill();
                p.waitForFinished();
                return r;
            }
        }
        r.finished = true;
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput().toStdString();
        r.err = p.readAllStandardError().toStdString();
        return r;
    }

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
