#include "Engine/Script/JsCtx.h"

#include "Engine/Base/Trace.h"
#include "Engine/Loading/Url.h"
#include "Engine/Script/JsBridge.h"
#include "Engine/Script/ScriptHost.h"
#include "Engine/Script/ScriptWatchdog.h"

#include <QJSEngine>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>

namespace {

// The file name the interpreter gives the page's code, so that a failure
// names the page's line rather than one inside the script objects.
const char kPageCode[] = "page";

// The line of the page's code where a failure happened: the innermost frame
// of the stack ("function:line:column:file") in the page's code, else the
// error's own line; 0 when unknown.
int PageLine(const QJSValue& error, const QStringList& stack)
{
    // With the colon included, a file whose name merely ends in "page" does not match.
    const QString suffix = QStringLiteral(":") + QLatin1String(kPageCode);
    for (const QString& frame : stack) {
        if (!frame.endsWith(suffix))
            continue;
        QStringList parts = frame.split(QLatin1Char(':'));
        if (parts.size() >= 4)
            return parts[parts.size() - 4].toInt();
    }
    // A value without this property converts to 0, and Execute then leaves the line out of its
    // message.
    return error.property(QStringLiteral("lineNumber")).toInt();
}

// The limits new contexts start with.
JsCtx::Limits& DefaultLimits()
{
    // One object shared by all contexts, made at first use. The constructor copies it, so a later
    // change reaches only contexts made afterwards.
    static JsCtx::Limits limits;
    return limits;
}

using Clock = std::chrono::steady_clock;

// SetRunEnd's moment, in the clock's ticks since its epoch.
std::atomic<int64_t> runEnd{INT64_MAX};

// A run that grew the process by at least this much has its garbage
// collected before what it kept is counted: a page that builds and drops
// large values is not charged for them. Smaller runs are counted as they
// end, without the cost of a collection.
constexpr size_t kCollectAfter = size_t(16) << 20;

// A time budget in seconds as people read it ("5", "0.2").
std::string Seconds(int ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", ms / 1000.0);
    return text;
}

}   // namespace

// The interpreter with its script objects and the watchdog of its runs.
// The watchdog goes first: its thread must not outlive the engine it stops.
struct JsCtx::Runtime {
    // The order of these members matters: they are destroyed from last to first, so the watchdog
    // joins its thread while the engine its callback uses still exists, and the bridge goes before
    // the engine it points to.
    QJSEngine engine;
    JsBridge bridge;
    ScriptWatchdog watchdog;

    // The callback runs on the watchdog's thread and keeps a pointer to this object, which
    // therefore must not move; JsCtx holds it by unique_ptr.
    explicit Runtime(JsCtx* ctx) : bridge(ctx, &engine), watchdog([this] { engine.setInterrupted(true); }) {}
};

JsCtx::JsCtx() : limits(DefaultLimits()) {}

void JsCtx::SetDefaultLimits(const Limits& l) { DefaultLimits() = l; }

void JsCtx::SetRunEnd(Clock::time_point end) { runEnd.store(end.time_since_epoch().count()); }

// Defined here because destroying the unique_ptr needs the complete Runtime, which the header only
// declares.
JsCtx::~JsCtx() = default;

bool JsCtx::Init(ScriptHost* h)
{
    host = h;
    return host != nullptr;
}

bool JsCtx::StartRuntime()
{
    if (runtime)
        return true;
    // Kept only once the script objects are in place. A failed attempt is destroyed, and the next
    // Execute tries again.
    auto made = std::make_unique<Runtime>(this);
    if (!made->bridge.Install())
        return false;
    runtime = std::move(made);
    return true;
}

void JsCtx::Execute(const char* code, Origin o, int d)
{
    if (code == nullptr || off)
        return;
    // The run may take what is left of the page's time, up to its own
    // budget, and never past the run's end.
    const Clock::time_point start = Clock::now();
    const Clock::time_point end{Clock::duration(runEnd.load())};
    if (start >= end) {
        TurnOff("the run's time is up");
        return;
    }
    if (TraceOn(kTraceScripts))
        DiagOut(">> JsCtx::Execute code:\n%s\n", code);
    using Ms = std::chrono::milliseconds;
    int64_t allowed = std::min<int64_t>(limits.timeMs, limits.pageTimeMs - std::chrono::duration_cast<Ms>(spent).count());
    // Rounded up, so that the run is stopped at the end, not just before.
    const Clock::duration toEnd = end - start;
    if (toEnd < Ms(allowed))
        allowed = std::chrono::ceil<Ms>(toEnd).count();
    const int timeMs = int(std::max<int64_t>(allowed, 0));
    if (!StartRuntime())
        return;
    origin = o;
    depth = d;
    windowsOpened = 0;
    depthReported = false;

    QJSEngine& engine = runtime->engine;
    const size_t base = runtime->watchdog.Arm(timeMs, limits.memoryBytes - std::min(kept, limits.memoryBytes));
    QStringList stack;
    QJSValue result = engine.evaluate(QString::fromUtf8(code), QLatin1String(kPageCode), 1, &stack);
    size_t size = 0;
    ScriptWatchdog::Verdict verdict = runtime->watchdog.Disarm(&size);
    engine.setInterrupted(false);
    origin = Origin::kParse;

    if (verdict == ScriptWatchdog::Verdict::kOverTime) {
        DiagErr(">> JsCtx::Execute failed: the script ran longer than %d ms and was stopped\n", timeMs);
    } else if (verdict == ScriptWatchdog::Verdict::kOverMemory) {
        DiagErr(">> JsCtx::Execute failed: the script grew the browser past the %zu MiB its page's scripts may use\n",
            limits.memoryBytes >> 20);
    } else if (result.isError()) {
        int line = PageLine(result, stack);
        std::string message = result.toString().toStdString();
        if (line > 0)
            message += " (line " + std::to_string(line) + ")";
        DiagErr(">> JsCtx::Execute failed: %s\n", message.c_str());
    } else if (!stack.isEmpty()) {
        // A thrown value that is not an error object.
        DiagErr(">> JsCtx::Execute failed: uncaught exception: %s\n", result.toString().toUtf8().constData());
    }
    // What the run held only for itself goes now, not at the interpreter's
    // leisure, and the allocator gives the pages back, so that it is not
    // counted as kept.
    if (base > 0 && size > base && (size - base >= kCollectAfter || verdict == ScriptWatchdog::Verdict::kOverMemory)) {
        engine.collectGarbage();
        ScriptWatchdog::ReleaseFreedMemory();
        size = ScriptWatchdog::ResidentBytes();
    }
    Account(base, size, Clock::now() - start);
}

void JsCtx::Account(size_t base, size_t end, Clock::duration took)
{
    spent += took;
    // Without a size at either end only the time is counted.
    if (base > 0 && end > 0) {
        if (end >= base)
            kept += end - base;
        else
            kept -= std::min(kept, base - end);
    }
    if (kept >= limits.memoryBytes) {
        TurnOff("they hold more than the " + std::to_string(limits.memoryBytes >> 20) + " MiB a page's scripts may use");
        // Everything the interpreter held goes with it.
        runtime.reset();
    } else if (spent >= std::chrono::milliseconds(limits.pageTimeMs)) {
        TurnOff("they have run for the " + Seconds(limits.pageTimeMs) + " s a page's scripts may take");
    } else if (Clock::now() >= Clock::time_point(Clock::duration(runEnd.load()))) {
        TurnOff("the run's time is up");
    }
}

void JsCtx::TurnOff(const std::string& why)
{
    off = true;
    std::string text = "Scripts are off for this page: " + why;
    DiagErr("%s\n", text.c_str());
    if (host != nullptr)
        host->ShowStatus(text.c_str());
}

bool JsCtx::MayWrite(size_t length)
{
    // The text would be read one level below the running code. With the default of 21, code at
    // depth 20 may still write, and code at depth 21 may not.
    if (depth + 1 > limits.writeDepth) {
        if (!depthReported)
            DiagErr("document.write: dropped: the text would be written %d scripts deep (at most %d)\n", depth + 1,
                limits.writeDepth);
        depthReported = true;
        return false;
    }
    // Subtracting from the limit, after the first test has ruled out a negative rest, avoids the
    // overflow that written + length could have. With 6 bytes left, a write of 10 is refused
    // whole, not cut.
    if (written >= limits.writtenBytes || length > limits.writtenBytes - written) {
        if (!budgetReported)
            DiagErr("document.write: the page's scripts may write %zu bytes; this write and every later one are dropped\n",
                limits.writtenBytes);
        budgetReported = true;
        // Marks the budget as used up, so that a later, shorter write is refused as well even if
        // it would have fitted.
        written = limits.writtenBytes;
        return false;
    }
    return true;
}

void JsCtx::Write(const char* bytes, size_t length)
{
    if (host == nullptr || length == 0)
        return;
    written += length;
    host->InsertText(bytes, int(std::min<size_t>(length, INT_MAX)), depth + 1);
}

void JsCtx::Open(const std::string& location)
{
    if (origin != Origin::kClick) {
        DiagErr("window.open: refused: windows open only for a click on a link, not while the page is read (%s)\n",
            location.c_str());
        return;
    }
    if (windowsOpened > 0) {
        DiagErr("window.open: refused: one window per click (%s)\n", location.c_str());
        return;
    }
    if (host == nullptr || !host->IsShown()) {
        DiagErr("window.open: refused: the page is not shown (%s)\n", location.c_str());
        return;
    }
    const Url* page = host->PageUrl();
    std::string target = Url::Resolve(location.c_str(), page);
    if (target.empty()) {
        DiagErr("window.open: refused: not a location: %s\n", location.c_str());
        return;
    }
    const Protocol* p = Url::ProtocolOf(target.c_str());
    if (p != nullptr && p->id == kProtocolFile && page != nullptr && page->GetProtocol() != nullptr
        && page->GetProtocol()->hasHost) {
        DiagErr("window.open: refused: a page from the network may not open the local file %s\n", target.c_str());
        return;
    }
    windowsOpened++;
    DiagOut("window.open: opening %s\n", target.c_str());
    host->OpenWindow(target.c_str());
}
