// The real binary against servers that trickle or stall: a run ends in the
// time it was given with what came drawn, and SIGTERM or SIGINT end the browser
// within a second whatever its download worker is waiting for.
#include "tests/EndToEnd/RenderFixture.h"
#include "tests/Support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <string>

namespace {

class HostileServerTest : public RenderTest {};

// A page whose body comes four bytes every 100 ms.
TestHttpResponse TricklingPage()
{
    std::string body;
    for (int i = 0; i < 100; i++)
        body += "Some words come first. ";
    return TestHttpResponse::Trickle(
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n",
        body, 4, 100);
}

}   // namespace

TEST_F(HostileServerTest, TricklingPageIsShownAsFarAsItCameInTime)
{
    // Bytes every 100 ms keep the body coming, so no time-out of the
    // exchange cuts it: the run's own two seconds end it, with the part
    // that came drawn.
    TestHttpServer server;
    server.Route("/trickle.html", TricklingPage());
    std::string png = dir + "/trickle.png";
    QElapsedTimer t;
    t.start();
    ProcessRun r = Velnor({"--render", QString::fromStdString(png), "--timeout", "2",
        QString::fromStdString(server.Url("/trickle.html"))});
    ASSERT_TRUE(r.finished);
    EXPECT_LT(t.elapsed(), 4000);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("velnor: timed out after 2 s"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("did not send the rest in time"), std::string::npos) << r.err;
    // What came is drawn: the first words.
    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(Count(image, Dark), 20);
}

TEST_F(HostileServerTest, QuitSignalsEndTheBrowserWithinASecond)
{
    TestHttpServer server;
    server.Route("/trickle.html", TricklingPage());
    server.Route("/silent.html", TestHttpResponse::Silent());
    // A plain server never answers the hello of an https client.
    const std::string handshake = "https://127.0.0.1:" + std::to_string(server.Port()) + "/";
    const struct {
        const char* name;
        std::string url;
        bool secure;   // the server sees a connection but never a request
    } kCases[] = {
        {"trickling body", server.Url("/trickle.html"), false},
        {"silent server", server.Url("/silent.html"), false},
        {"TLS handshake", handshake, true},
    };
    for (const auto& c : kCases)
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(std::string(c.name) + (signal == SIGTERM ? " SIGTERM" : " SIGINT"));
        const size_t requests = server.RequestCount();
        const int connections = server.Connections();
        auto reached = [&] {
            return c.secure ? server.Connections() > connections : server.RequestCount() > requests;
        };
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(config));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(dir));
        p.start(QString(VELNOR_BINARY_DIR) + "/velnor",
            {"--render", QString::fromStdString(dir + "/signal.png"), "--timeout", "120",
                QString::fromStdString(c.url)});
        ASSERT_TRUE(p.waitForStarted(5000));
        QElapsedTimer wait;
        wait.start();
        while (!reached() && wait.elapsed() < 20000)
            p.waitForFinished(20);
        ASSERT_TRUE(reached()) << p.readAllStandardError().toStdString();
        QElapsedTimer t;
        t.start();
        ::kill(pid_t(p.processId()), signal);
        bool ended = p.waitForFinished(10000);
        qint64 took = t.elapsed();
        std::string err = p.readAllStandardError().toStdString();
        ASSERT_TRUE(ended) << err;
        EXPECT_LT(took, 1500) << err;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(err.find("Velnor: quitting on a signal\n"), std::string::npos) << err;
        // Ending through the quit path, the settings are written.
        EXPECT_TRUE(QFile::exists(QString::fromStdString(config + "/Velnor/Velnor"))) << err;
        QFile::remove(QString::fromStdString(config + "/Velnor/Velnor"));
    }
}
