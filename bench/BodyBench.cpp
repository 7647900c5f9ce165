// Memory of an endless body: a loopback server sends a response whose body
// never ends (announced by a length past the cap, in endless chunks, or
// until a close that never comes), and the client holds it to its cap
// (256 MiB). For each framing: the time, the bytes kept and how much the
// process's peak resident memory grew during the fetch. The target: the cap
// plus a little.
//
//   build/bench/body_bench [CAP_MIB]      (default 256)

#include "Engine/Base/Trace.h"
#include "Engine/Http/ConnectionMgr.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/Url.h"
#include "Prefs/Model/Pref.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

// A /proc/self/status field in KiB ("VmHWM", "VmRSS").
long StatusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::atol(line.c_str() + n + 1);
    return -1;
}

// Lowers the peak mark to the present size, so each fetch is measured alone.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Serves one connection: the head, then body bytes until the client hangs up.
void Serve(int listener, const std::string& head, bool chunked)
{
    int fd = accept(listener, nullptr, nullptr);
    if (fd < 0)
        return;
    char request[4096];
    ssize_t ignored = recv(fd, request, sizeof request, 0);
    (void)ignored;
    std::string block(64 * 1024, 'x');
    if (chunked) {
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", block.size());
        block = size + block + "\r\n";
    }
    bool ok = send(fd, head.data(), head.size(), MSG_NOSIGNAL) == ssize_t(head.size());
    while (ok)
        ok = send(fd, block.data(), block.size(), MSG_NOSIGNAL) > 0;
    close(fd);
}

void Measure(const char* name, const std::string& head, bool chunked)
{
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 1) != 0
        || getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        std::perror("body_bench: listen");
        std::exit(1);
    }
    std::thread server(Serve, listener, head, chunked);
    std::string location = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/endless";
    ResetPeak();
    long before = StatusKb("VmHWM");
    auto start = std::chrono::steady_clock::now();
    Resource* r = nullptr;
    {
        UrlQuery query;
        query.SetUrl(location.c_str());
        Url url(&query, nullptr, Url::NoLookup{});
        httpGetter(&url, &r);
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    long peak = StatusKb("VmHWM");
    std::printf("%-12s %10.0f %12ld %14ld %10s\n", name, ms, r ? long(r->size) : -1L, (peak - before) / 1024,
        r && !r->complete ? "yes" : "no");
    delete r;
    server.join();
    close(listener);
}

}   // namespace

int main(int argc, char** argv)
{
    enableTrace.store(0);
    Pref::Default.SetOnline(true);
    if (argc > 1)
        ConnectionMgr::SetMaxBodySize(int32_t(std::atoi(argv[1])) << 20);
    ConnectionMgr::SetTimeout(120000);
    std::printf("cap %d MiB\n%-12s %10s %12s %14s %10s\n", int(ConnectionMgr::MaxBodySize() >> 20), "framing",
        "ms", "bytes kept", "peak grew MiB", "incomplete");
    Measure("length", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2147483647\r\n\r\n", false);
    Measure("chunked", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n", true);
    Measure("until close", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n", false);
    return 0;
}
