#pragma once

// The real binary on a virtual X server (Xvfb, on a display it finds free
// itself), driven by synthetic key presses through xdotool: what a person
// does at a desktop. There is no window manager: the keyboard goes where
// the focus is put, and a window's position is the one the browser gave it.

#include "tests/Support/TestPaths.h"
#include "tests/UI/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QStringList>

#include <memory>
#include <string>

class DesktopSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "Xvfb or xdotool is not installed (Debian packages xvfb and xdotool)";
        dir = MakeTempDir("velnor-desktop");
        ASSERT_FALSE(dir.empty());
        QDir().mkpath(QString::fromStdString(dir + "/config"));
    }
    void TearDown() override
    {
        for (auto& b : browsers)
            Stop(b.get());
        Stop(&server);
        RemoveTree(dir);
    }

    // Starts Xvfb with a screen of size ("1280x900"); false when it failed.
    bool StartServer(const char* size)
    {
        server.start("Xvfb", {"-displayfd", "1", "-screen", "0", QString(size) + "x24", "-nolisten", "tcp"});
        if (!server.waitForStarted(5000))
            return false;
        QByteArray number;
        WaitFor([&] {
            number += server.readAllStandardOutput();
            return number.contains('\n') || server.state() == QProcess::NotRunning;
        }, 10000);
        number = number.trimmed();
        display = number.isEmpty() ? QString() : ":" + QString::fromUtf8(number);
        return !display.isEmpty();
    }

    struct Browser {
        QProcess process;
        QByteArray out;
        QByteArray err;
        qint64 Pid() const { return process.processId(); }
    };
    // Starts build/velnor on the display with the test's settings folder,
    // its working folder the test's; inside a network namespace of its own
    // with only loopback when privateNet (so no typed word reaches a host).
    Browser* StartBrowser(const QStringList& args, bool privateNet = false)
    {
        browsers.push_back(std::make_unique<Browser>());
        Browser* b = browsers.back().get();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir + "/config"));
        // A download never lands in the user's own folder.
        env.insert("XDG_DOWNLOAD_DIR", QString::fromStdString(dir + "/Downloads"));
        env.remove("QT_QPA_PLATFORM");
        env.remove("WAYLAND_DISPLAY");
        b->process.setProcessEnvironment(env);
        b->process.setWorkingDirectory(QString::fromStdString(dir));
        QObject::connect(&b->process, &QProcess::readyReadStandardError, [b] { b->err += b->process.readAllStandardError(); });
        QObject::connect(&b->process, &QProcess::readyReadStandardOutput, [b] { b->out += b->process.readAllStandardOutput(); });
        const QString binary = QString(VELNOR_BINARY_DIR) + "/velnor";
        if (privateNet)
            b->process.start("unshare", QStringList{"-rn", "sh", "-c", "ip link set lo up && exec \"$0\" \"$@\"", binary} + args);
        else
            b->process.start(binary, args);
        return b->process.waitForStarted(5000) ? b : nullptr;
    }
    bool WaitForErr(Browser* b, const QByteArray& text, int ms = 30000)
    {
        return WaitFor([&] { return b->err.contains(text) || b->process.state() == QProcess::NotRunning; }, ms)
            && b->err.contains(text);
    }
    bool WaitForEnd(Browser* b, int ms = 20000)
    {
        return WaitFor([&] { return b->process.state() == QProcess::NotRunning; }, ms);
    }
    void Stop(QProcess* p)
    {
        if (p->state() == QProcess::NotRunning)
            return;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    void Stop(Browser* b) { Stop(&b->process); }

    // xdotool with args on the display; its standard output, trimmed.
    QString XdoTool(const QStringList& args, bool* ok = nullptr)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        p.setProcessEnvironment(env);
        p.start("xdotool", args);
        bool done = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (ok)
            *ok = done;
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // The shown windows of a process whose title matches name (a regular
    // expression), oldest first.
    QStringList Windows(Browser* b, const QString& name = ".")
    {
        QString out = XdoTool({"search", "--all", "--onlyvisible", "--pid", QString::number(b->Pid()), "--name", name});
        return out.isEmpty() ? QStringList() : out.split('\n');
    }
    // Waits until the process shows count windows matching name.
    bool WaitForWindows(Browser* b, int count, QStringList* windows, const QString& name = ".")
    {
        // Generous: a sanitizer build on a loaded machine starts slowly.
        return WaitFor([&] { return (*windows = Windows(b, name)).size() == count; }, 30000);
    }
    QRect Geometry(const QString& window)
    {
        QRect r;
        for (const QString& line : XdoTool({"getwindowgeometry", "--shell", window}).split('\n')) {
            QStringList kv = line.split('=');
            if (kv.size() != 2)
                continue;
            int v = kv[1].toInt();
            if (kv[0] == "X")
                r.moveLeft(v);
            else if (kv[0] == "Y")
                r.moveTop(v);
            else if (kv[0] == "WIDTH")
                r.setWidth(v);
            else if (kv[0] == "HEIGHT")
                r.setHeight(v);
        }
        return r;
    }
    // Lets a window that has just been mapped take its keyboard focus in
    // the browser (keys sent before that go to the window it replaces).
    void Settle() { WaitFor([] { return false; }, 300); }
    // Gives window the keyboard focus, then presses keys ("ctrl+n") or
    // types text.
    void Keys(const QString& window, const QString& keys)
    {
        XdoTool({"windowfocus", "--sync", window});
        XdoTool({"key", "--clearmodifiers", keys});
    }
    void Type(const QString& window, const QString& text)
    {
        XdoTool({"windowfocus", "--sync", window});
        XdoTool({"type", "--delay", "20", text});
    }

    std::string dir;
    QString display;
    QProcess server;
    std::vector<std::unique_ptr<Browser>> browsers;
};
