// Bounds for a page as a whole, through the real binary: pictures whose
// answers never end are each read no further than the largest picture the
// decoder takes, and together no further than the page's picture budget;
// the pictures past it are never asked for, and the run ends.
#include "tests/EndToEnd/RenderFixture.h"
#include "tests/Support/Loopback.h"
#include "tests/Support/TextCount.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Serves "/" with page, and answers every other request with an image/png
// head and body bytes until the client hangs up.
class EndlessPictureServer {
public:
    explicit EndlessPictureServer(std::string p) : page(std::move(p))
    {
        listener = ListenOnLoopback(64, &port);
        if (listener >= 0)
            acceptor = std::thread([this] { Accept(); });
    }
    ~EndlessPictureServer()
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
    int Pictures() const { return pictures.load(); }

private:
    void Accept()
    {
        for (;;) {
            int fd = accept(listener, nullptr, nullptr);
            if (fd < 0)
                return;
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
        if (request.rfind("GET / ", 0) == 0) {
            std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
                + std::to_string(page.size()) + "\r\n\r\n" + page;
            send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(fd);
            return;
        }
        pictures++;
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n\r\n";
        bool ok = send(fd, head.data(), head.size(), MSG_NOSIGNAL) == ssize_t(head.size());
        const std::string block(64 * 1024, 'x');
        while (ok && !stopping)
            ok = send(fd, block.data(), block.size(), MSG_NOSIGNAL) > 0;
        close(fd);
    }

    std::string page;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> pictures{0};
    std::thread acceptor;
    std::mutex lock;
    std::vector<std::thread> served;
};

class PageBudgetTest : public RenderTest {};

}   // namespace

TEST_F(PageBudgetTest, PicturesThatNeverEndStopAtTheirLimitAndAtThePagesBudget)
{
    std::string html = "<html><body>";
    for (int i = 0; i < 16; i++)
        html += "<img src=\"/p" + std::to_string(i) + ".png\" width=10 height=10>";
    html += "<p>text after the pictures</p></body></html>";
    EndlessPictureServer server(html);
    ASSERT_TRUE(server.Ok());
    ProcessRun r = Velnor({"--render", QString::fromStdString(dir + "/out.png"), "--timeout", "100",
        QString::fromStdString(server.Url())}, 120000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 3000);
    // 64 MiB each, four of them make the page's 256 MiB; the rest are never
    // asked for, with one line for the page.
    EXPECT_EQ(::Count(r.err, "stopped at the size limit of 67108864 bytes"), 4u) << r.err.substr(0, 3000);
    EXPECT_EQ(server.Pictures(), 4);
    EXPECT_EQ(::Count(r.err, "PictureBudget: "), 1u) << r.err.substr(0, 3000);
    EXPECT_EQ(::Count(r.err, "its pictures have brought 256 MiB"), 1u);
}
