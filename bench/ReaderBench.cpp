// Parses, attaches and formats generated pages against a frame with fixed
// metrics, and reports the time and the peak memory of each page.
//
//   reader_bench [benchmark flags] [--diagnostics]
//
// The engine's diagnostic lines go to /dev/null unless --diagnostics is
// given; the report is written to the original standard output. After the
// benchmarks a summary checks the targets: the 10 MB text page under 0.6 s
// and 400 MB, 10 MB costing at most 11 times 1 MB, and the 1 MB tag soup no
// slower than the 1 MB text page.

#include "bench/PageGenerator.h"
#include "Engine/Html/DocFormater.h"
#include "Engine/Layout/DocElem.h"
#include "Engine/Loading/Resource.h"
#include "Platform/Core/DataIO.h"
#include "tests/Support/FakeFrame.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

struct PageSpec {
    const char* name;
    bool soup;
    size_t size;
};

const PageSpec kPages[] = {
    {"text_100KB", false, 100 * 1000},
    {"text_1MB", false, 1000 * 1000},
    {"text_10MB", false, 10 * 1000 * 1000},
    {"soup_1MB", true, 1000 * 1000},
};

const std::string& PageBytes(const PageSpec& spec)
{
    static std::map<std::string, std::string> pages;
    std::string& page = pages[spec.name];
    if (page.empty())
        page = spec.soup ? GenerateTagSoup(spec.size) : GenerateTextPage(spec.size);
    return page;
}

// Peak resident memory since the last reset, in bytes (Linux).
void ResetPeakMemory()
{
    // Memory freed by the previous page goes back to the system first, so
    // that the peak is this page's own.
    if (!getenv("NOTRIM")) malloc_trim(0);
    int fd = open("/proc/self/clear_refs", O_WRONLY);
    if (fd >= 0) {
        ssize_t ignored = write(fd, "5", 1);
        (void)ignored;
        close(fd);
    }
}

long PeakMemory()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::atol(line.c_str() + 6) * 1024;
    return 0;
}

struct Result {
    double bestSeconds = 1e30;
    long peakBytes = 0;
    long elements = 0;
    double parseMs = 0;
    double attachMs = 0;
    double formatMs = 0;
};
std::map<std::string, Result> results;

FakeFrame* Frame()
{
    static FakeFrame* frame = new FakeFrame(nullptr, 800, 600);
    return frame;
}

void ParseAttachFormat(benchmark::State& state, const PageSpec* spec)
{
    const std::string& bytes = PageBytes(*spec);
    FakeFrame* frame = Frame();
    Result& result = results[spec->name];
    for (auto _ : state) {
        state.PauseTiming();
        MemoryResource resource;
        BMallocIO* io = new BMallocIO();
        io->SetBlockSize(1 << 20);
        io->Write(bytes.data(), bytes.size());
        io->Seek(0, SEEK_SET);
        resource.SetData(io);
        resource.size = static_cast<int32_t>(bytes.size());
        auto formatter = std::make_unique<DocFormater>();
        ResetPeakMemory();
        long before = PeakMemory();
        state.ResumeTiming();

        using Clock = std::chrono::steady_clock;
        auto start = Clock::now();
        formatter->parse_html(&resource);
        auto parsed = Clock::now();
        formatter->AttachToFrame(frame);
        auto attached = Clock::now();
        formatter->format();
        auto formatted = Clock::now();
        double seconds = std::chrono::duration<double>(formatted - start).count();

        state.PauseTiming();
        long peak = PeakMemory();
        if (seconds < result.bestSeconds) {
            result.bestSeconds = seconds;
            auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
            result.parseMs = ms(parsed - start);
            result.attachMs = ms(attached - parsed);
            result.formatMs = ms(formatted - attached);
        }
        result.peakBytes = std::max(result.peakBytes, peak);
        long elements = 0;
        for (DocElem* e = formatter->lastAdded; e != nullptr; e = e->sourcePrev)
            elements++;
        result.elements = elements;
        state.counters["peak_MB"] = double(peak) / 1e6;
        state.counters["growth_MB"] = double(peak - before) / 1e6;
        state.counters["elements"] = double(elements);
        formatter.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

bool Summary(std::ostream& stream)
{
    char line[256];
    auto print = [&](const char* format, auto... args) {
        std::snprintf(line, sizeof line, format, args...);
        stream << line;
    };
    auto get = [](const char* name) { return results.count(name) ? results[name] : Result(); };
    Result t1 = get("text_1MB"), t10 = get("text_10MB"), s1 = get("soup_1MB");
    print("%s", "\nSummary (best of the runs, parse + attach + format):\n");
    for (const PageSpec& spec : kPages) {
        Result r = get(spec.name);
        if (r.elements == 0)
            continue;
        print("  %-11s %9zu bytes %8ld elements %8.3f s (parse %.1f, attach %.1f, format %.1f ms)  peak %6.1f MB\n",
            spec.name, PageBytes(spec).size(), r.elements, r.bestSeconds, r.parseMs, r.attachMs, r.formatMs,
            double(r.peakBytes) / 1e6);
    }
    if (t1.elements == 0 || t10.elements == 0 || s1.elements == 0)
        return true;   // a filtered run: nothing to compare
    bool ok = true;
    auto check = [&](bool pass, const char* what) {
        print("  %-4s %s\n", pass ? "ok" : "FAIL", what);
        ok = ok && pass;
    };
    check(t10.bestSeconds < 0.6, "10 MB text page under 0.6 s");
    check(t10.peakBytes < 400L * 1000 * 1000, "10 MB text page under 400 MB");
    print("       10 MB / 1 MB time ratio %.2f\n", t10.bestSeconds / t1.bestSeconds);
    check(t10.bestSeconds <= 11 * t1.bestSeconds, "10 MB costs at most 11 times 1 MB");
    print("       soup / text (1 MB) time ratio %.2f\n", s1.bestSeconds / t1.bestSeconds);
    check(s1.bestSeconds <= t1.bestSeconds, "1 MB tag soup no slower than 1 MB text");
    return ok;
}

}   // namespace

int main(int argc, char** argv)
{
    bool diagnostics = false;
    int kept = 1;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--diagnostics") == 0)
            diagnostics = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    QCoreApplication app(argc, argv);

    // The report keeps the original standard output; the engine's lines go
    // to /dev/null.
    int reportFd = dup(STDOUT_FILENO);
    std::ofstream reportStream("/dev/fd/" + std::to_string(reportFd));
    if (!diagnostics) {
        std::fflush(stdout);
        std::fflush(stderr);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        close(null);
    }

    for (const PageSpec& spec : kPages)
        benchmark::RegisterBenchmark(spec.name, ParseAttachFormat, &spec)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(spec.size >= 10 * 1000 * 1000 ? 3 : 10);
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    reporter.SetOutputStream(&reportStream);
    reporter.SetErrorStream(&reportStream);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bool ok = Summary(reportStream);
    reportStream.flush();
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
