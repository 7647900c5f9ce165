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
#include <array>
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
#include <vector>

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
    malloc_trim(0);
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
    std::vector<double> seconds;   // one per iteration
    double medianSeconds = 0;
    long peakBytes = 0;
    long elements = 0;
    std::vector<std::array<double, 3>> phases;   // parse, attach, format (ms)
    double parseMs = 0;
    double attachMs = 0;
    double formatMs = 0;

    // The run of median time: the machine may be shared, and the median
    // is steadier than the best or the mean.
    void Settle()
    {
        if (seconds.empty())
            return;
        std::vector<size_t> order(seconds.size());
        for (size_t i = 0; i < order.size(); i++)
            order[i] = i;
        std::sort(order.begin(), order.end(), [this](size_t a, size_t b) { return seconds[a] < seconds[b]; });
        size_t m = order[order.size() / 2];
        medianSeconds = seconds[m];
        parseMs = phases[m][0];
        attachMs = phases[m][1];
        formatMs = phases[m][2];
    }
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
        auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
        result.seconds.push_back(seconds);
        result.phases.push_back({ms(parsed - start), ms(attached - parsed), ms(formatted - attached)});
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
    for (auto& entry : results)
        entry.second.Settle();
    auto get = [](const char* name) { return results.count(name) ? results[name] : Result(); };
    Result t1 = get("text_1MB"), t10 = get("text_10MB"), s1 = get("soup_1MB");
    print("%s", "\nSummary (median of the runs, parse + attach + format):\n");
    for (const PageSpec& spec : kPages) {
        Result r = get(spec.name);
        if (r.elements == 0)
            continue;
        print("  %-11s %9zu bytes %8ld elements %8.3f s (parse %.1f, attach %.1f, format %.1f ms)  peak %6.1f MB\n",
            spec.name, PageBytes(spec).size(), r.elements, r.medianSeconds, r.parseMs, r.attachMs, r.formatMs,
            double(r.peakBytes) / 1e6);
    }
    if (t1.elements == 0 || t10.elements == 0 || s1.elements == 0)
        return true;   // a filtered run: nothing to compare
    bool ok = true;
    auto check = [&](bool pass, const char* what) {
        print("  %-4s %s\n", pass ? "ok" : "FAIL", what);
        ok = ok && pass;
    };
    check(t10.medianSeconds < 0.6, "10 MB text page under 0.6 s");
    check(t10.peakBytes < 400L * 1000 * 1000, "10 MB text page under 400 MB");
    print("       10 MB / 1 MB time ratio %.2f\n", t10.medianSeconds / t1.medianSeconds);
    check(t10.medianSeconds <= 11 * t1.medianSeconds, "10 MB costs at most 11 times 1 MB");
    print("       soup / text (1 MB) time ratio %.2f\n", s1.medianSeconds / t1.medianSeconds);
    check(s1.medianSeconds <= t1.medianSeconds, "1 MB tag soup no slower than 1 MB text");
    return ok;
}

}   // namespace

int main(int argc, char** argv)
{
    bool diagnostics = false;
    int iterations = 0;
    int kept = 1;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--diagnostics") == 0)
            diagnostics = true;
        else if (std::strncmp(argv[i], "--iterations=", 13) == 0)
            iterations = std::atoi(argv[i] + 13);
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
            ->Iterations(iterations > 0 ? iterations : spec.size >= 10 * 1000 * 1000 ? 5 : 15);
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
