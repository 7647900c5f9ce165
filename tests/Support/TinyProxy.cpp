/*
 * Runs tinyproxy as a child process and waits until its port takes connections. The constructor
 * makes the folder and calls Start up to three times; Start picks a port, writes the
 * configuration, spawns the program and polls it. The member pid is positive only while a child
 * has still to be reaped, so Stop can be called by a test and again by the destructor.
 */
#include "tests/Support/TinyProxy.h"

#include "tests/Support/Loopback.h"
#include "tests/Support/TestPaths.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

// A port nobody listens on right now: bind to port 0 and read it back.
int FreePort()
{
    int port = 0;
    int fd = ListenOnLoopback(1, &port);
    if (fd < 0)
        return 0;
    close(fd);
    return port;
}

bool Accepts(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

}   // namespace

TinyProxy::TinyProxy()
{
    dir = MakeTempDir("velnor-tinyproxy");
    if (dir.empty()) {
        std::perror("TinyProxy: temporary folder");
        return;
    }
    logPath = dir + "/tinyproxy.log";
    // The port may be taken between the probe and the proxy's bind: retry.
    for (int attempt = 0; attempt < 3 && !ready; attempt++)
        ready = Start();
}

TinyProxy::~TinyProxy()
{
    Stop();
    if (!dir.empty()) {
        // rmdir removes only an empty folder, so both files go first.
        unlink((dir + "/tinyproxy.conf").c_str());
        unlink(logPath.c_str());
        rmdir(dir.c_str());
    }
}

bool TinyProxy::Start()
{
    if (access(kProgram, X_OK) != 0) {
        std::fprintf(stderr, "TinyProxy: %s is not installed (./test.sh installs it)\n", kProgram);
        return false;
    }
    port = FreePort();
    if (port == 0)
        return false;
    std::string conf = dir + "/tinyproxy.conf";
    {
        std::ofstream out(conf);
        out << "Port " << port << "\n"
            << "Listen 127.0.0.1\n"
            << "Timeout 30\n"
            << "Allow 127.0.0.1\n"
            << "MaxClients 20\n"
            << "LogLevel Info\n"
            << "DisableViaHeader Yes\n";
        if (!out) {
            std::fprintf(stderr, "TinyProxy: cannot write %s\n", conf.c_str());
            return false;
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // The actions run in the order they were added: descriptor 1 must already be the log when it
    // is copied to 2.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string program = kProgram;
    // With -d tinyproxy stays in the foreground, so pid is the proxy itself and can be signalled
    // and reaped.
    char* argv[] = {program.data(), const_cast<char*>("-d"), const_cast<char*>("-c"), conf.data(), nullptr};
    int rc = posix_spawn(&pid, kProgram, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        pid = -1;
        std::fprintf(stderr, "TinyProxy: cannot start %s\n", kProgram);
        return false;
    }
    // Up to 100 tries 50 ms apart, about 5 seconds, for the proxy to listen.
    for (int i = 0; i < 100; i++) {
        if (Accepts(port))
            return true;
        int status;
        // A child that ended early, for instance because its port was taken, is reaped here; pid
        // goes back to -1 so that Stop cannot signal a reused process id.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Stop();
    return false;
}

void TinyProxy::Stop()
{
    ready = false;
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // SIGTERM gets about 2 seconds (100 x 20 ms); then comes SIGKILL, and the blocking wait leaves
    // no zombie.
    for (int i = 0; i < 100; i++) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    int status;
    waitpid(pid, &status, 0);
    pid = -1;
}

// Reads the file afresh on each call, also after Stop; a missing log gives an empty string.
std::string TinyProxy::Log() const
{
    std::ifstream in(logPath);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
