#include "Engine/Script/JsCtx.h"

#include "Engine/Base/Trace.h"
#include "Engine/Loading/Url.h"
#include "Engine/Script/JsBridge.h"
#include "Engine/Script/ScriptHost.h"
#include "Engine/Script/ScriptWatchdog.h"

#include <QJSEngine>
#include <QStringList>

#include <climits>

namespace {

// The file name the interpreter gives the page's code, so that a failure
// names the page's line rather than one inside the script objects.
const char kPageCode[] = "page";

// The line of the page's code where a failure happened: the innermost frame
// of the stack ("function:line:column:file") in the page's code, else the
// error's own line; 0 when unknown.
int PageLine(const QJSValue& error, const QStringList& stack)
{
    const QString suffix = QStringLiteral(":") + QLatin1String(kPageCode);
    for (const QString& frame : stack) {
        if (!frame.endsWith(suffix))
            continue;
        QStringList parts = frame.split(QLatin1Char(':'));
        if (parts.size() >= 4)
            return parts[parts.size() - 4].toInt();
    }
    return error.property(QStringLiteral("lineNumber")).toInt();
}

// The limits new contexts start with.
JsCtx::Limits& DefaultLimits()
{
    static JsCtx::Limits limits;
    return limits;
}

}   // namespace

// The interpreter with its script objects and the watchdog of its runs.
// The watchdog goes first: its thread must not outlive the engine it stops.
struct JsCtx::Runtime {
    QJSEngine engine;
    JsBridge bridge;
    ScriptWatchdog watchdog;

    explicit Runtime(JsCtx* ctx) : bridge(ctx, &engine), watchdog([this] { engine.setInterrupted(true); }) {}
};

JsCtx::JsCtx() : limits(DefaultLimits()) {}

void JsCtx::SetDefaultLimits(const Limits& l) { DefaultLimits() = l; }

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
    auto made = std::make_unique<Runtime>(this);
    if (!made->bridge.Install())
        return false;
    runtime = std::move(made);
    return true;
}

void JsCtx::Execute(const char* code, Origin o, int d)
{
    if (code == nullptr)
        return;
    if (TraceOn(kTraceScripts))
        DiagOut(">> JsCtx::Execute code:\n%s\n", code);
    if (!StartRuntime())
        return;
    origin = o;
    depth = d;
    windowsOpened = 0;
    depthReported = false;

    QJSEngine& engine = runtime->engine;
    runtime->watchdog.Arm(limits.timeMs, limits.memoryBytes);
    QStringList stack;
    QJSValue result = engine.evaluate(QString::fromUtf8(code), QLatin1String(kPageCode), 1, &stack);
    ScriptWatchdog::Verdict verdict = runtime->watchdog.Disarm();
    engine.setInterrupted(false);
    origin = Origin::kParse;

    if (verdict == ScriptWatchdog::Verdict::kOverTime) {
        DiagErr(">> JsCtx::Execute failed: the script ran longer than %d ms and was stopped\n", limits.timeMs);
    } else if (verdict == ScriptWatchdog::Verdict::kOverMemory) {
        DiagErr(">> JsCtx::Execute failed: the script grew the browser by more than %zu MiB and was stopped\n",
            limits.memoryBytes >> 20);
        // What the stopped script held only for itself goes now, not at
        // the interpreter's leisure.
        engine.collectGarbage();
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
}

bool JsCtx::MayWrite(size_t length)
{
    if (depth + 1 > limits.writeDepth) {
        if (!depthReported)
            DiagErr("document.write: dropped: the text would be written %d scripts deep (at most %d)\n", depth + 1,
                limits.writeDepth);
        depthReported = true;
        return false;
    }
    if (written >= limits.writtenBytes || length > limits.writtenBytes - written) {
        if (!budgetReported)
            DiagErr("document.write: the page's scripts may write %zu bytes; this write and every later one are dropped\n",
                limits.writtenBytes);
        budgetReported = true;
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
