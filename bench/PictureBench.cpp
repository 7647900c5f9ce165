// Times whole headless runs of pages full of pictures served from a
// loopback server: 300 small PNGs, 50 JPEGs of 1000 x 1000 pixels, and 20
// small PNGs over HTTPS (the server's certificate from a test authority
// that the browser is told to trust through SSL_CERT_FILE). For each page:
// the median wall time from start to PNG over RUNS runs, the peak resident
// memory, the longest pause of the browser's event loop (the runner's
// --timing line), which says how long the page view could not respond
// while the pictures were fetched and decoded, and the most connections
// one run opened to the server.
//
//   build/bench/picture_bench [BUILD_DIR] [RUNS]     (defaults: build, 5)

#include "Platform/Graphics/TranslationUtils.h"
#include "tests/Support/TestHttpServer.h"
#include "tests/Support/TestPictures.h"
#include "tests/Support/TestTls.h"

#include <QGuiApplication>

#include <algorithm>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Run {
    double ms = 0;
    long peakKb = 0;
    double pause = -1;   // longest pause of the event loop, ms
    bool ok = false;
};

// A photograph-like picture: gradients and rings, so JPEG has work to do.
QImage Photo(int side, int seed)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; y++) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; x++) {
            int d = (x - side / 2) * (x - side / 2) + (y - side / 3) * (y - side / 3);
            // Grain, as a camera gives, so the picture does not compress to nothing.
            uint32_t grain = (uint32_t(x) * 2654435761u ^ uint32_t(y + seed) * 2246822519u) >> 27;
            row[x] = qRgb(((x + seed * 37) & 255) ^ grain, ((y * 3 + seed) & 255) ^ grain, ((d / 97) & 255) ^ grain);
        }
    }
    return image;
}

Run RenderOnce(const std::string& velnor, const std::string& url, const std::string& work)
{
    Run run;
    std::string config = work + "/config";
    std::string cmd = "rm -rf '" + config + "' && mkdir -p '" + config + "'";
    if (std::system(cmd.c_str()) != 0)
        return run;
    std::string err = work + "/stderr.txt";
    auto start = std::chrono::steady_clock::now();
    std::fflush(stdout);   // the child must not write our buffer again
    pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        int out = open("/dev/null", O_WRONLY);
        int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || errFd < 0 || chdir(work.c_str()) != 0)
            _exit(127);
        dup2(out, 1);
        dup2(errFd, 2);
        std::string png = work + "/out.png";
        execl(velnor.c_str(), velnor.c_str(), "--render", png.c_str(), "--timeout", "120", "--timing", url.c_str(),
            static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.peakKb = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::ifstream in(err);
    std::string line;
    const std::string key = "timing: longest pause of the event loop ";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            run.pause = std::atof(line.c_str() + key.size());
    return run;
}

// False when a run failed; the row then says so and the next page is tried.
bool Measure(const char* name, const std::string& velnor, const TestHttpServer& server, const char* path,
    const std::string& work, int runs)
{
    std::vector<double> times;
    long peak = 0;
    double pause = 0;
    int connections = 0;
    for (int i = 0; i < runs; i++) {
        int before = server.Connections();
        Run r = RenderOnce(velnor, server.Url(path), work);
        if (!r.ok) {
            std::printf("%-26s run failed (see %s/stderr.txt)\n", name, work.c_str());
            return false;
        }
        times.push_back(r.ms);
        peak = std::max(peak, r.peakKb);
        pause = std::max(pause, r.pause);
        connections = std::max(connections, server.Connections() - before);
    }
    std::sort(times.begin(), times.end());
    std::printf("%-26s %10.0f %14.0f %22.1f %12d\n", name, times[times.size() / 2], peak / 1024.0, pause,
        connections);
    return true;
}

}   // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::string build = argc > 1 ? argv[1] : "build";
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    char resolved[PATH_MAX];
    std::string velnor = realpath((build + "/velnor").c_str(), resolved) ? resolved : build + "/velnor";
    if (access(velnor.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "picture_bench: no %s: build first\n", velnor.c_str());
        return 2;
    }
    char templ[] = "/tmp/velnor-picture-bench.XXXXXX";
    if (!mkdtemp(templ))
        return 2;
    std::string work = templ;

    std::vector<std::string> small;
    for (int i = 0; i < 300; i++)
        small.push_back(EncodePicture(SolidPicture(16, 16, qRgb(i & 255, (i * 7) & 255, (i * 13) & 255)), "PNG"));
    std::vector<std::string> large;
    size_t largeBytes = 0;
    for (int i = 0; i < 50; i++) {
        large.push_back(EncodePicture(Photo(1000, i), "JPEG", 85));
        largeBytes += large.back().size();
    }
    std::string smallPage = "<html><head><title>300 pictures</title></head><body><p>";
    for (int i = 0; i < 300; i++)
        smallPage += "<img src=\"s" + std::to_string(i) + ".png\">";
    smallPage += "</p></body></html>";
    // Without sizes: every picture reformats the page when it arrives.
    std::string largePage = "<html><head><title>50 photographs</title></head><body><p>";
    for (int i = 0; i < 50; i++)
        largePage += "<img src=\"l" + std::to_string(i) + ".jpg\"> ";
    largePage += "</p></body></html>";

    TestHttpServer server(3600 * 1000);
    server.SetHandler([&](const TestHttpRequest& q) {
        int n = -1;
        if (std::sscanf(q.target.c_str(), "/s%d.png", &n) == 1 && n >= 0 && n < 300)
            return TestHttpResponse::Length(small[size_t(n)], "image/png");
        if (std::sscanf(q.target.c_str(), "/l%d.jpg", &n) == 1 && n >= 0 && n < 50)
            return TestHttpResponse::Length(large[size_t(n)], "image/jpeg");
        if (q.target == "/small.html")
            return TestHttpResponse::Length(smallPage);
        if (q.target == "/large.html")
            return TestHttpResponse::Length(largePage);
        return TestHttpResponse::NotFound("not here");
    });
    if (!server.Ok())
        return 2;

    // The browser trusts the authority through SSL_CERT_FILE, which its
    // runs inherit.
    TestCertificateAuthority& authority = TestCertificateAuthority::Shared();
    std::string securePage = "<html><head><title>20 pictures</title></head><body><p>";
    for (int i = 0; i < 20; i++)
        securePage += "<img src=\"s" + std::to_string(i) + ".png\">";
    securePage += "</p></body></html>";
    TestHttpServer secure(3600 * 1000);
    if (!authority.Ok() || !secure.UseTls(authority.Issue({"127.0.0.1"})))
        return 2;
    secure.SetHandler([&](const TestHttpRequest& q) {
        int n = -1;
        if (std::sscanf(q.target.c_str(), "/s%d.png", &n) == 1 && n >= 0 && n < 20)
            return TestHttpResponse::Length(small[size_t(n)], "image/png");
        if (q.target == "/secure.html")
            return TestHttpResponse::Length(securePage);
        return TestHttpResponse::NotFound("not here");
    });

    std::printf("%d runs each; the 50 JPEGs hold %.1f MB encoded, %.0f MB decoded\n", runs, largeBytes / 1e6,
        50 * 1000.0 * 1000 * 4 / 1e6);
    // What one of them would hold up the window for, decoded on its thread.
    auto start = std::chrono::steady_clock::now();
    for (const std::string& jpeg : large)
        delete BTranslationUtils::GetBitmap(jpeg.data(), jpeg.size(), {}, nullptr);
    double decode = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("decoding one of them takes %.1f ms on one thread\n", decode / double(large.size()));
    std::printf("%-26s %10s %14s %22s %12s\n", "page", "median ms", "peak RSS MB", "longest loop pause ms",
        "connections");
    bool ok = Measure("300 PNGs of 16 x 16", velnor, server, "/small.html", work, runs);
    ok = Measure("50 JPEGs of 1000 x 1000", velnor, server, "/large.html", work, runs) && ok;
    ok = Measure("20 PNGs over HTTPS", velnor, secure, "/secure.html", work, runs) && ok;
    // A failed run's stderr.txt stays for reading.
    if (!ok)
        return 1;
    std::string cleanup = "rm -rf '" + work + "'";
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
