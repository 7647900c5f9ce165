// The 10 MB text page read, attached and laid out against a frame with
// fixed metrics three ways: without style sheets (the built-in look), with
// only the user agent's sheet, and with a realistic sheet of 200 rules in
// a STYLE element. Reports the median times, their ratios to the
// built-in look and what the page holds in the heap once laid out; the
// target: the page with the 200-rule sheet at most 1.3 times the time
// without style sheets.
//
//   styled_page_bench [--runs=N]

#include "Engine/Reader/DocFormater.h"
#include "Prefs/Model/Pref.h"
#include "bench/PageGenerator.h"
#include "bench/PageResource.h"
#include "tests/Support/FakeFrame.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Variant {
    const char* name;
    bool sheets;
    bool authorSheet;
    std::vector<double> ms;
    std::vector<double> parse, attach, format;
    long heldKb = 0;
};

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The process's resident memory.
long ResidentKb()
{
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void RunOnce(Variant& v, const std::string& bytes, FakeFrame* frame)
{
    Pref::Default.SetUseStyleSheets(v.sheets);
    MemoryResource resource;
    LoadPage(resource, bytes);
    auto formatter = std::make_unique<DocFormater>();
    long before = ResidentKb();
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    auto start = Clock::now();
    formatter->parse_html(&resource);
    auto parsed = Clock::now();
    formatter->AttachToFrame(frame);
    auto attached = Clock::now();
    formatter->format();
    auto end = Clock::now();
    v.ms.push_back(ms(end - start));
    v.parse.push_back(ms(parsed - start));
    v.attach.push_back(ms(attached - parsed));
    v.format.push_back(ms(end - attached));
    v.heldKb = std::max(v.heldKb, ResidentKb() - before);
    formatter.reset();
    malloc_trim(0);
}

}   // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    for (int i = 1; i < argc; i++)
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            runs = std::max(1, std::atoi(argv[i] + 7));
    QCoreApplication app(argc, argv);

    const std::string text = GenerateTextPage(10 * 1000 * 1000);
    const std::string styled = "<html><head><style>" + GenerateRealisticSheet() + "</style></head>" + text;
    Variant variants[] = {
        {"without style sheets", false, false, {}, {}, {}, {}},
        {"user agent sheet", true, false, {}, {}, {}, {}},
        {"user agent + 200 rules", true, true, {}, {}, {}, {}},
    };

    // The engine's lines go to /dev/null, the report to standard output.
    std::fflush(stdout);
    int report = dup(STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    close(null);
    FILE* out = fdopen(report, "w");

    FakeFrame frame(nullptr, 1000, 800);
    // Alternating runs, so that a busy spell of a shared machine weighs
    // on every variant alike.
    for (int r = 0; r < runs; r++)
        for (Variant& v : variants)
            RunOnce(v, v.authorSheet ? styled : text, &frame);

    double base = Median(variants[0].ms);
    std::fprintf(out, "10 MB text page (%zu bytes), %d runs each, medians:\n", text.size(), runs);
    for (const Variant& v : variants)
        std::fprintf(out, "  %-24s %6.0f ms  %4.2f x  (read %.0f, attach %.0f, lay out %.0f ms)  %4ld MB more resident\n",
            v.name, Median(v.ms), base > 0 ? Median(v.ms) / base : 0, Median(v.parse), Median(v.attach),
            Median(v.format), v.heldKb / 1024);
    double ratio = base > 0 ? Median(variants[2].ms) / base : 0;
    bool ok = ratio <= 1.3;
    std::fprintf(out, "target: 200 rules at most 1.3 x the time without style sheets: %.2f x, %s\n", ratio,
        ok ? "met" : "missed");
    std::fclose(out);
    return ok ? 0 : 1;
}
