// Whole headless runs against a loopback server whose answers never end:
// a page whose body is one endless word (held to the 256 MiB body cap),
// a page of endless lines of words, and a page of 16 pictures whose bodies
// never end (each held to the 64 MiB a picture may bring, the page's
// pictures to 256 MiB). For each: the wall time and the peak resident
// memory of the browser (its rusage, as /usr/bin/time -v reports it). The
// target: the cap plus the page's layout.
//
//   build/bench/endless_page_bench [BUILD_DIR]     (default: build)
//
// Measured on the shared 15-core build machine (normal build):
//                         before                  after
//   one endless word      1.41 GB, 37.5 s         565 MB, 33.2 s
//   16 endless pictures   (4.23 GB reported)      366 MB, 0.9 s
// The word's time is the measuring of its 256 MiB of text by the fonts.

#include "tests/Support/Loopback.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Serves "/" with the page's head and then block after block until the
// client hangs up; with pictures, "/" is a page of 16 pictures and each
// picture's body never ends.
class EndlessServer {
public:
    EndlessServer(std::string b, bool p) : block(std::move(b)), pictures(p)
    {
        listener = ListenOnLoopback(64, &port);
        if (listener >= 0)
            acceptor = std::thread([this] { Accept(); });
    }
    ~EndlessServer()
    {
        stopping = true;
        if (listener >= 0) {
            shutdown(listener, SHUT_RDWR);
            acceptor.join();
            close(listener);
        }
        std::lock_guard<std::mutex> guard(lock);
        for (std::thread& t : served)
            t.join();
    }
    bool Ok() const { return listener >= 0; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

private:
    void Accept()
    {
        for (int fd; (fd = accept(listener, nullptr, nullptr)) >= 0;) {
            std::lock_guard<std::mutex> guard(lock);
            served.emplace_back([this, fd] { Serve(fd); });
        }
    }
    void Serve(int fd)
    {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                close(fd);
                return;
            }
            request.append(buffer, size_t(n));
        }
        const bool page = request.rfind("GET / ", 0) == 0;
        if (pictures && page) {
            std::string html = "<html><body>";
            for (int i = 0; i < 16; i++)
                html += "<img src=\"/p" + std::to_string(i) + ".png\" width=10 height=10>";
            html += "</body></html>";
            std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
                + std::to_string(html.size()) + "\r\n\r\n" + html;
            send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(fd);
            return;
        }
        std::string head = std::string("HTTP/1.1 200 OK\r\nContent-Type: ") + (pictures ? "image/png" : "text/html")
            + "\r\n\r\n";
        bool ok = send(fd, head.data(), head.size(), MSG_NOSIGNAL) == ssize_t(head.size());
        while (ok && !stopping)
            ok = send(fd, block.data(), block.size(), MSG_NOSIGNAL) > 0;
        close(fd);
    }

    std::string block;
    bool pictures;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    std::mutex lock;
    std::vector<std::thread> served;
};

struct Run {
    double seconds = 0;
    long peakKb = 0;
    bool ended = false;   // the browser ended by itself, whatever its status
    int status = -1;
};

Run RenderOnce(const std::string& velnor, const std::string& url, const std::string& work)
{
    Run run;
    std::string config = work + "/config";
    std::string cmd = "rm -rf '" + config + "' && mkdir -p '" + config + "'";
    if (std::system(cmd.c_str()) != 0)
        return run;
    auto start = std::chrono::steady_clock::now();
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        int quiet = open("/dev/null", O_WRONLY);
        if (quiet < 0 || chdir(work.c_str()) != 0)
            _exit(127);
        dup2(quiet, 1);
        dup2(quiet, 2);
        std::string png = work + "/out.png";
        execl(velnor.c_str(), velnor.c_str(), "--render", png.c_str(), "--timeout", "120", url.c_str(),
            static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKb = usage.ru_maxrss;
    run.ended = WIFEXITED(status) && WEXITSTATUS(status) != 127;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}   // namespace

int main(int argc, char** argv)
{
    std::string build = argc > 1 ? argv[1] : "build";
    // The runs start in a folder of their own: the binary is named whole.
    char* whole = realpath((build + "/velnor").c_str(), nullptr);
    std::string velnor = whole ? whole : build + "/velnor";
    std::free(whole);
    char pattern[] = "/tmp/velnor-endless-XXXXXX";
    const char* work = mkdtemp(pattern);
    if (work == nullptr || access(velnor.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "endless_page_bench: no %s (or no temporary folder)\n", velnor.c_str());
        return 1;
    }
    std::string words;
    while (words.size() < 64 * 1024)
        words += "word and more words in a line\n";
    const struct {
        const char* name;
        std::string block;
        bool pictures;
    } kPages[] = {
        {"one endless word", std::string(64 * 1024, 'x'), false},
        {"endless lines of words", words, false},
        {"16 endless pictures", std::string(64 * 1024, 'x'), true},
    };
    std::printf("%-24s %10s %12s %8s\n", "page", "seconds", "peak MB", "status");
    int status = 0;
    for (const auto& page : kPages) {
        EndlessServer server(page.block, page.pictures);
        if (!server.Ok())
            return 1;
        Run run = RenderOnce(velnor, server.Url(), work);
        if (!run.ended)
            status = 1;
        std::printf("%-24s %10.1f %12.0f %8d%s\n", page.name, run.seconds, run.peakKb / 1024.0, run.status,
            run.ended ? "" : "  (failed)");
    }
    std::string cleanup = std::string("rm -rf '") + work + "'";
    if (std::system(cleanup.c_str()) != 0)
        status = 1;
    return status;
}
