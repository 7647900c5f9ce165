// Parses, attaches and formats generated pages against a frame with fixed
// metrics, and reports the time, the peak memory and (where the hardware
// counter is readable) the instructions of each page.
//
//   reader_bench [benchmark flags] [--diagnostics] [--iterations=N] [--pairs=N]
//                [--growth-pairs=N]
//
// The engine's diagnostic lines go to /dev/null unless --diagnostics is
// given; the report is written to the original standard output.
// --iterations sets the runs of every page (default 15, 7 for 10 MB);
// --pairs the alternating text/soup runs of the comparison (default 15, 0
// for none), --growth-pairs the alternating 1 MB/10 MB text runs (default
// 7). After the benchmarks a summary checks the targets on the medians of
// the runs: the 10 MB text page under 0.6 s and 400 MB, the engine's own
// memory for it (what a run adds to the process) at most 120 MB, 10 MB costing at
// most 11 times 1 MB (also on the median ratio of the alternating pairs),
// and the 1 MB tag soup no slower than the 1 MB text page, judged on the
// median ratio of the alternating pairs so that a busy spell of a shared
// machine weighs on both pages alike.

#include "Engine/Layout/DocElem.h"
#include "Engine/Reader/DocFormater.h"
#include "bench/PageGenerator.h"
#include "bench/PageResource.h"
#include "tests/Support/FakeFrame.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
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

// Instructions retired by this thread in user mode, from the hardware
// counter: steady on a shared machine where times are not. Unavailable in
// many virtual machines; then Available() is false.
class InstructionCounter {
public:
    InstructionCounter()
    {
        perf_event_attr attr;
        std::memset(&attr, 0, sizeof attr);
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_HARDWARE;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.disabled = 1;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        fd = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~InstructionCounter()
    {
        if (fd >= 0)
            close(fd);
    }
    bool Available() const { return fd >= 0; }
    void Start()
    {
        if (fd >= 0) {
            ioctl(fd, PERF_EVENT_IOC_RESET, 0);
            ioctl(fd, PERF_EVENT_IOC_ENABLE, 0);
        }
    }
    // The count since Start, or -1.
    long long Stop()
    {
        if (fd < 0)
            return -1;
        ioctl(fd, PERF_EVENT_IOC_DISABLE, 0);
        long long count = 0;
        if (read(fd, &count, sizeof count) != static_cast<ssize_t>(sizeof count))
            return -1;
        return count;
    }

private:
    int fd = -1;
};

InstructionCounter& Counter()
{
    static InstructionCounter counter;
    return counter;
}

struct Result {
    std::vector<double> seconds;   // one per iteration
    std::vector<long long> instructions;   // one per iteration, when counted
    double medianSeconds = 0;
    double minSeconds = 0;
    long long medianInstructions = -1;
    long peakBytes = 0;
    long growthBytes = 0;   // the most the engine added to the process in one run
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
        minSeconds = seconds[order.front()];
        if (!instructions.empty()) {
            std::vector<long long> sorted(instructions);
            std::sort(sorted.begin(), sorted.end());
            medianInstructions = sorted[sorted.size() / 2];
        }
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

// One parse + attach + format of the page, timed; the result gets the
// time, the phases, the peak memory and the instructions. Setting up the
// resource and destroying the document are outside the timed part.
struct Run {
    double seconds = 0;
    long peak = 0;
    long growth = 0;
    long elements = 0;
};

Run RunOnce(const PageSpec& spec, Result& result)
{
    const std::string& bytes = PageBytes(spec);
    FakeFrame* frame = Frame();
    MemoryResource resource;
    LoadPage(resource, bytes);
    auto formatter = std::make_unique<DocFormater>();
    ResetPeakMemory();
    long before = PeakMemory();

    using Clock = std::chrono::steady_clock;
    Counter().Start();
    auto start = Clock::now();
    formatter->parse_html(&resource);
    auto parsed = Clock::now();
    formatter->AttachToFrame(frame);
    auto attached = Clock::now();
    formatter->format();
    auto formatted = Clock::now();
    long long instructions = Counter().Stop();

    Run run;
    run.seconds = std::chrono::duration<double>(formatted - start).count();
    run.peak = PeakMemory();
    run.growth = run.peak - before;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    result.seconds.push_back(run.seconds);
    if (instructions >= 0)
        result.instructions.push_back(instructions);
    result.phases.push_back({ms(parsed - start), ms(attached - parsed), ms(formatted - attached)});
    result.peakBytes = std::max(result.peakBytes, run.peak);
    result.growthBytes = std::max(result.growthBytes, run.growth);
    for (DocElem* e = formatter->LastAdded(); e != nullptr; e = e->sourcePrev)
        run.elements++;
    result.elements = run.elements;
    formatter.reset();
    return run;
}

void ParseAttachFormat(benchmark::State& state, const PageSpec* spec)
{
    PageBytes(*spec);   // generated before the first timed run
    Result& result = results[spec->name];
    for (auto _ : state) {
        state.PauseTiming();
        Run run = RunOnce(*spec, result);
        state.SetIterationTime(run.seconds);
        state.counters["peak_MB"] = double(run.peak) / 1e6;
        state.counters["growth_MB"] = double(run.growth) / 1e6;
        state.counters["elements"] = double(run.elements);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PageBytes(*spec).size()));
}

const PageSpec* Spec(const char* name)
{
    for (const PageSpec& spec : kPages)
        if (std::strcmp(spec.name, name) == 0)
            return &spec;
    return nullptr;
}

// Two pages in alternating runs, so that a busy spell of the machine weighs
// on both alike: the ratio (second / first) of the times of each pair, and
// of the instructions when they are counted. The order alternates too:
// neither page always runs on a warm heap.
void AlternatingRuns(const PageSpec& first, const PageSpec& second, int pairs, std::vector<double>* ratios,
    std::vector<double>* instructionRatios)
{
    Result scratchFirst, scratchSecond;
    for (int i = 0; i < pairs; i++) {
        Run a, b;
        if (i % 2 == 0) {
            a = RunOnce(first, scratchFirst);
            b = RunOnce(second, scratchSecond);
        } else {
            b = RunOnce(second, scratchSecond);
            a = RunOnce(first, scratchFirst);
        }
        ratios->push_back(b.seconds / a.seconds);
        if (instructionRatios != nullptr && !scratchFirst.instructions.empty() && !scratchSecond.instructions.empty())
            instructionRatios->push_back(
                double(scratchSecond.instructions.back()) / double(scratchFirst.instructions.back()));
    }
}

// The soup against the text page, and the 10 MB text page against the 1 MB
// one (how the cost grows with the page).
std::vector<double> pairedRatios;
std::vector<double> pairedInstructionRatios;
std::vector<double> growthRatios;

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool Summary(std::ostream& stream)
{
    char line[1024];
    auto print = [&](const char* format, auto... args) {
        std::snprintf(line, sizeof line, format, args...);
        stream << line;
    };
    for (auto& entry : results)
        entry.second.Settle();
    auto get = [](const char* name) { return results.count(name) ? results[name] : Result(); };
    Result t1 = get("text_1MB"), t10 = get("text_10MB"), s1 = get("soup_1MB");
    print("%s", "\nSummary (median and best of the runs, parse + attach + format):\n");
    for (const PageSpec& spec : kPages) {
        Result r = get(spec.name);
        if (r.elements == 0)
            continue;
        print("  %-11s %9zu bytes %8ld elements %8.3f s (best %.3f; parse %.1f, attach %.1f, format %.1f ms)  peak %6.1f MB",
            spec.name, PageBytes(spec).size(), r.elements, r.medianSeconds, r.minSeconds, r.parseMs, r.attachMs,
            r.formatMs, double(r.peakBytes) / 1e6);
        if (r.medianInstructions >= 0)
            print("  %.1f M instructions", double(r.medianInstructions) / 1e6);
        print("%s", "\n");
    }
    if (!Counter().Available())
        print("%s", "  (no hardware instruction counter here: count with\n"
                    "   valgrind --tool=callgrind --toggle-collect='DocFormater::parse_html*' "
                    "--toggle-collect='DocFormater::AttachToFrame*' --toggle-collect='DocFormater::format*' "
                    "reader_bench --iterations=1 --pairs=0 --benchmark_filter=<page>)\n");
    if (t1.elements == 0 || t10.elements == 0 || s1.elements == 0)
        return true;   // a filtered run: nothing to compare
    bool ok = true;
    auto check = [&](bool pass, const char* what) {
        print("  %-4s %s\n", pass ? "ok" : "FAIL", what);
        ok = ok && pass;
    };
    check(t10.medianSeconds < 0.6, "10 MB text page under 0.6 s (median)");
    check(t10.peakBytes < 400L * 1000 * 1000, "10 MB text page under 400 MB");
    // The process's peak also holds what was there before the page: the
    // libraries, the bench's own copy of the page and the loaded resource.
    print("       the engine's own memory for the 10 MB page (peak growth of a run): %.1f MB\n",
        double(t10.growthBytes) / 1e6);
    check(t10.growthBytes <= 120L * 1000 * 1000, "the engine's own memory for the 10 MB page at most 120 MB");
    print("       10 MB / 1 MB time ratio %.2f (medians), %.2f (best runs)\n", t10.medianSeconds / t1.medianSeconds,
        t10.minSeconds / t1.minSeconds);
    check(t10.medianSeconds <= 11 * t1.medianSeconds, "10 MB costs at most 11 times 1 MB (medians)");
    if (!growthRatios.empty()) {
        double paired = Median(growthRatios);
        print("       10 MB / 1 MB in %zu alternating pairs: median ratio %.2f (range %.2f-%.2f)\n",
            growthRatios.size(), paired, *std::min_element(growthRatios.begin(), growthRatios.end()),
            *std::max_element(growthRatios.begin(), growthRatios.end()));
        check(paired <= 11, "10 MB costs at most 11 times 1 MB (median of the paired ratios)");
    }
    print("       soup / text (1 MB) time ratio %.2f (medians), %.2f (best runs)\n", s1.medianSeconds / t1.medianSeconds,
        s1.minSeconds / t1.minSeconds);
    if (s1.medianInstructions > 0 && t1.medianInstructions > 0)
        print("       soup / text (1 MB) instruction ratio %.2f\n",
            double(s1.medianInstructions) / double(t1.medianInstructions));
    if (!pairedRatios.empty()) {
        double paired = Median(pairedRatios);
        print("       soup / text (1 MB) in %zu alternating pairs: median ratio %.2f (range %.2f-%.2f)\n",
            pairedRatios.size(), paired, *std::min_element(pairedRatios.begin(), pairedRatios.end()),
            *std::max_element(pairedRatios.begin(), pairedRatios.end()));
        if (!pairedInstructionRatios.empty())
            print("       instruction ratio of the pairs %.2f\n", Median(pairedInstructionRatios));
        check(paired <= 1.0, "1 MB tag soup no slower than 1 MB text (median of the paired ratios)");
    } else {
        check(s1.medianSeconds <= t1.medianSeconds, "1 MB tag soup no slower than 1 MB text (medians)");
    }
    return ok;
}

}   // namespace

int main(int argc, char** argv)
{
    bool diagnostics = false;
    int iterations = 0;
    int pairs = 15;
    int growthPairs = 7;
    int kept = 1;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--diagnostics") == 0)
            diagnostics = true;
        else if (std::strncmp(argv[i], "--iterations=", 13) == 0)
            iterations = std::atoi(argv[i] + 13);
        else if (std::strncmp(argv[i], "--pairs=", 8) == 0)
            pairs = std::atoi(argv[i] + 8);
        else if (std::strncmp(argv[i], "--growth-pairs=", 15) == 0)
            growthPairs = std::atoi(argv[i] + 15);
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
            ->UseManualTime()
            ->Iterations(iterations > 0 ? iterations : spec.size >= 10 * 1000 * 1000 ? 7 : 15);
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    reporter.SetOutputStream(&reportStream);
    reporter.SetErrorStream(&reportStream);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (pairs > 0 && results.count("text_1MB") && results.count("soup_1MB"))
        AlternatingRuns(*Spec("text_1MB"), *Spec("soup_1MB"), pairs, &pairedRatios, &pairedInstructionRatios);
    if (growthPairs > 0 && results.count("text_1MB") && results.count("text_10MB"))
        AlternatingRuns(*Spec("text_1MB"), *Spec("text_10MB"), growthPairs, &growthRatios, nullptr);
    bool ok = Summary(reportStream);
    reportStream.flush();
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
