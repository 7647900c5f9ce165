#include "UI/HeadlessRunner.h"

#include "Engine/Base/Trace.h"
#include "Engine/Http/ConnectionMgr.h"
#include "Engine/Loading/Cache.h"
#include "Engine/Loading/DownloadList.h"
#include "Engine/Loading/ResourceGetter.h"
#include "Engine/Loading/Url.h"
#include "Engine/Reader/DocFormater.h"
#include "Engine/Script/JsCtx.h"
#include "Prefs/Window/PrefWindow.h"
#include "UI/HTMLView.h"
#include "UI/HtmlScroll.h"
#include "UI/LoadProgress.h"
#include "UI/StatusBarView.h"
#include "UI/PngWriter.h"
#include "UI/UiCodes.h"
#include "UI/VNWindow.h"
#include "UI/Velnor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMouseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QKeySequence>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// Polling period, and how many idle polls in a row count as settled: the
// worker takes a request off its queue just before it marks itself busy.
// A short period: the run ends within a few milliseconds of settling.
constexpr int kPollMs = 1;
constexpr int kIdlePollsNeeded = 3;
}

HeadlessRunner::HeadlessRunner(Velnor* a, const CommandLine& o) : app(a), options(o), timer(new QTimer(this)) {}

void HeadlessRunner::Start()
{
    clock.start();
    start = std::chrono::steady_clock::now();
    phase.start();
    // Scripts run on this thread: one still running at the time-out is
    // stopped then, and none starts after it, so the poll below ends the
    // run with what the page has become.
    JsCtx::SetRunEnd(std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds));
    // No wait for a server may outlast the whole run: one that stalls is
    // given up on with a fifth of the run left, so what came of the page is
    // shown. A body that keeps coming is ended by the run's own time-out,
    // which draws what came (the window's close abandons the exchange).
    int limit = options.timeoutSeconds * 800;
    if (limit < ConnectionMgr::Timeout())
        ConnectionMgr::SetTimeout(limit);
    // Each status text goes to standard error as it appears.
    StatusBarView::EchoToStandardError(true);
    shotTaken.assign(options.shots.size(), false);
    window = app->CreateWindow(nullptr);
    HTMLView* view = window->PageView();
    // The page view is exactly the image size, and keeps its place when
    // the horizontal bar comes or goes: no pass of layout and drawing more
    // than a run of the window always had.
    view->setFixedSize(options.width, options.height);
    if (HtmlScroll* scroll = view->ScrollView()) {
        QSizePolicy keep = scroll->HorizontalBar()->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        scroll->HorizontalBar()->setSizePolicy(keep);
    }
    window->adjustSize();
    window->SetUrl(options.Location().c_str());
    // A location the parser refuses loads nothing (the frame has said why
    // on standard error and in the status bar): the run did not do what
    // was asked.
    refused = !view->IsWaiting() && view->GetDocument().url == nullptr;
    connect(timer, &QTimer::timeout, this, &HeadlessRunner::Poll);
    timer->start(kPollMs);
}

bool HeadlessRunner::Idle(VNWindow* w)
{
    HTMLView* view = w->PageView();
    if (view->IsWaiting() || w->CountQueued() > 0 || w->PictureLayoutPending())
        return false;
    if (ResourceGetter* g = view->Getter(); g && (g->CountQueued() > 0 || g->CurrentMessage() != nullptr))
        return false;
    if (Cache::cache.OverflowCount() > 0)
        return false;
    if (view->PicturesDecoding())
        return false;
    // Layout still queued runs now rather than at the next paint.
    if (view->Settle())
        return false;
    return true;
}

bool HeadlessRunner::AllIdle()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<VNWindow*>(w); window && !window->IsClosing() && !Idle(window))
            return false;
    // A download is done once its file is closed and listed as saved or
    // failed, which comes just after its worker's last byte.
    return !DownloadList::Default.AnyReceiving();
}

namespace {

// The key combination a --key argument names (Qt's key names, which start
// with a capital, with modifiers: "Down", "PgDown", "Ctrl+Left"), or an
// empty sequence when it is text to type.
QKeySequence NamedKey(const std::string& keys)
{
    static const struct {
        const char* name;
        const char* qt;
    } kAliases[] = {{"PageDown", "PgDown"}, {"PageUp", "PgUp"}};
    QString text = QString::fromUtf8(keys.c_str());
    if (text.toUcs4().size() < 2 || text[0] < QLatin1Char('A') || text[0] > QLatin1Char('Z'))
        return QKeySequence();
    for (const auto& alias : kAliases) {
        if (keys == alias.name)
            text = QString::fromLatin1(alias.qt);
        else if (text.endsWith(QString("+") + alias.name))
            text = text.left(text.size() - int(std::strlen(alias.name))) + alias.qt;
    }
    QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
        return QKeySequence();
    return sequence;
}

// The text a keyboard gives with a key pressed without Ctrl or Alt.
QString KeyText(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QString();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("\r");
    case Qt::Key_Tab: return QStringLiteral("\t");
    case Qt::Key_Backspace: return QStringLiteral("\b");
    case Qt::Key_Escape: return QStringLiteral("\x1b");
    case Qt::Key_Space: return QStringLiteral(" ");
    default: return QString();
    }
}

}   // namespace

void HeadlessRunner::SendKeys(QWidget* view, const std::string& keys)
{
    auto press = [view](int key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(view, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(view, &up);
    };
    QKeySequence named = NamedKey(keys);
    if (!named.isEmpty()) {
        const QKeyCombination combination = named[0];
        const Qt::Key key = combination.key();
        const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
        const QString text = KeyText(key, modifiers);
        // As the platform delivers a key: the focused widget may claim it
        // first (ShortcutOverride); else a shortcut of the window takes
        // it; else it goes to the widget.
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, text);
        override.ignore();
        QCoreApplication::sendEvent(view, &override);
        if (!override.isAccepted()) {
            for (QAction* action : view->window()->findChildren<QAction*>()) {
                if (action->isEnabled() && action->shortcuts().contains(named)) {
                    action->trigger();
                    return;
                }
            }
        }
        press(key, modifiers, text);
        return;
    }
    // One key press per character.
    for (char32_t c : QString::fromUtf8(keys.c_str()).toUcs4()) {
        int key = c < 0x80 && std::isalnum(int(c)) ? std::toupper(int(c)) : c == ' ' ? Qt::Key_Space : Qt::Key_unknown;
        press(key, Qt::NoModifier, QString::fromUcs4(&c, 1));
    }
}

void HeadlessRunner::Drag(HTMLView* view, QPoint from, QPoint to)
{
    // As a hand does it: press, a few moves on the way, release.
    const QPoint start = view->ViewPoint(from);
    const QPoint end = view->ViewPoint(to);
    auto send = [view](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), view->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &e);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    constexpr int kMoves = 4;
    for (int i = 1; i <= kMoves; i++)
        send(QEvent::MouseMove, start + (end - start) * i / kMoves, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
}

bool HeadlessRunner::WriteOutputs()
{
    bool ok = true;
    if (!options.textOutput.empty() && !window->WritePageText(options.textOutput.c_str())) {
        DiagErr("velnor: cannot write %s\n", options.textOutput.c_str());
        ok = false;
    }
    if (!options.pdfOutput.empty() && !window->WritePdf(options.pdfOutput.c_str(), options.letterPaper)) {
        DiagErr("velnor: cannot write %s\n", options.pdfOutput.c_str());
        ok = false;
    }
    if (!options.copyOutput.empty()) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        QFile out(QString::fromStdString(options.copyOutput));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || out.write(clipboard ? clipboard->text().toUtf8() : QByteArray()) < 0) {
            DiagErr("velnor: cannot write %s\n", options.copyOutput.c_str());
            ok = false;
        }
    }
    return ok;
}

bool HeadlessRunner::WritePng(VNWindow* w, const char* path, double* milliseconds)
{
    HTMLView* view = w->PageView();
    QImage image(view->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QElapsedTimer t;
    t.start();
    view->render(&image);
    if (milliseconds)
        *milliseconds = double(t.nsecsElapsed()) / 1e6;
    if (!WritePagePng(image, path)) {
        DiagErr("velnor: cannot write %s\n", path);
        return false;
    }
    return true;
}

void HeadlessRunner::Poll()
{
    if (done)
        return;
    // How long the event loop could not turn: the page view was not
    // responsive for that long.
    if (sincePoll.isValid())
        longestPause = std::max(longestPause, sincePoll.nsecsElapsed() / 1e6 - kPollMs);
    sincePoll.start();
    if (!window) {
        Finish(0);
        return;
    }
    const bool timedOut = clock.elapsed() > qint64(options.timeoutSeconds) * 1000;
    TakeShots(timedOut);
    if (timedOut) {
        DiagErr("velnor: timed out after %d s waiting for %s\n", options.timeoutSeconds,
            options.Location().c_str());
        ReportFirstScreen();
        WritePng(window, options.output.c_str());
        ReportDownloads();
        Finish(1);
        return;
    }
    if (!AllIdle()) {
        idlePolls = 0;
        return;
    }
    if (++idlePolls < kIdlePollsNeeded)
        return;
    idlePolls = 0;
    // Pictures asked for later than now are waited for.
    if (std::find(shotTaken.begin(), shotTaken.end(), false) != shotTaken.end())
        return;
    HTMLView* view = window->PageView();
    if (nextStep == 0 && prefStage == PrefStage::NotOpened && options.timing)
        DiagErr("timing: loaded and laid out in %.1f ms\n", double(phase.nsecsElapsed()) / 1e6);
    if (!filesGiven) {
        // The files go in before the clicks and keys that send them.
        filesGiven = true;
        for (const auto& [name, path] : options.files) {
            if (!view->Formatter() || view->Formatter()->SetFileField(name.c_str(), path) == 0)
                DiagErr("velnor: --file %s=%s: the page has no file field named %s\n", name.c_str(), path.c_str(),
                    name.c_str());
        }
        if (!options.files.empty())
            view->Redraw();
    }
    if (nextStep < options.steps.size()) {
        const CommandLine::Step& step = options.steps[nextStep++];
        if (step.kind == CommandLine::Step::kClick) {
            view->Select(step.x, step.y, ACTION_CLICK);
        } else if (step.kind == CommandLine::Step::kDrag) {
            Drag(view, QPoint(step.x, step.y), QPoint(step.x2, step.y2));
        } else {
            // Keys go where the focus is: the page, or a bar of the window
            // (the find bar once Ctrl+F opened it).
            QWidget* focused = window->focusWidget();
            SendKeys(focused && focused->isVisible() ? focused : view, step.keys);
        }
        return;
    }
    if (!PreferencesDone())
        return;
    if (options.scrollY >= 0 && !scrolled) {
        scrolled = true;
        double first = 0;
        // The first paint at the top, then the scroll and its redraw.
        QImage before(view->size(), QImage::Format_RGB32);
        QElapsedTimer t;
        t.start();
        view->render(&before);
        first = double(t.nsecsElapsed()) / 1e6;
        if (HtmlScroll* s = view->ScrollView())
            s->SetVerticalValue(options.scrollY);
        if (options.timing) {
            DiagErr("timing: first draw %.1f ms; document %d x %d, shown from y %d\n", first,
                view->DocumentWidth(), view->DocumentHeight(), view->ScrollY());
            // What one pointer move over the page costs there.
            t.restart();
            view->Select(100, view->ScrollY() + 100, ACTION_MOVE);
            DiagErr("timing: pointer move %.1f ms\n", double(t.nsecsElapsed()) / 1e6);
        }
    }
    // The status bar's last word on the load.
    if (window->Progress()->Active())
        window->Progress()->Tick();
    ReportFirstScreen();
    double draw = 0;
    bool ok = WriteOutputs();
    ok = WritePng(window, options.output.c_str(), &draw) && ok;
    if (!options.windowShot.empty() && !WritePagePng(window->grab().toImage(), options.windowShot.c_str())) {
        DiagErr("velnor: cannot write %s\n", options.windowShot.c_str());
        ok = false;
    }
    if (options.timing) {
        DiagErr("timing: %s %.1f ms, total %.1f ms\n", scrolled ? "redraw after scroll" : "draw", draw,
            double(clock.nsecsElapsed()) / 1e6);
        DiagErr("timing: longest pause of the event loop %.1f ms\n", std::max(longestPause, 0.0));
        TimeGestures(view);
    }
    // A page that could not be loaded is drawn (the picture shows why), but
    // the run did not do what was asked; nor did a download that failed.
    bool downloadFailed = ReportDownloads();
    Finish(!ok || shotFailed ? 2 : view->ShowsFailure() || refused || downloadFailed ? 1 : 0);
}

void HeadlessRunner::TakeShots(bool all)
{
    for (size_t i = 0; i < options.shots.size(); i++) {
        if (shotTaken[i] || (!all && clock.elapsed() < options.shots[i].ms))
            continue;
        shotTaken[i] = true;
        // What is queued is drawn as it stands: layout first, as a paint
        // would.
        window->PageView()->Settle();
        if (!WritePng(window, options.shots[i].path.c_str()))
            shotFailed = true;
    }
}

void HeadlessRunner::ReportFirstScreen()
{
    if (!options.timing)
        return;
    auto first = window->PageView()->FirstPagePaint();
    if (first == std::chrono::steady_clock::time_point())
        return;
    DiagErr("timing: first screen drawn %.1f ms after the start\n",
        std::chrono::duration<double, std::milli>(first - start).count());
}

bool HeadlessRunner::ReportDownloads()
{
    bool failed = false;
    for (const DownloadEntry& e : DownloadList::Default.Entries()) {
        if (e.state == DownloadEntry::kSaved)
            std::printf("%s\n", e.path.c_str());
        else
            failed = true;
    }
    std::fflush(stdout);
    return failed;
}

void HeadlessRunner::TimeGestures(HTMLView* view)
{
    // Pointer moves and clicks from the top of the page to its bottom, after
    // the picture: what they change is not drawn. Clicks go to the
    // formatter alone, so that a link hit is not followed.
    DocFormater* formatter = view->Formatter();
    if (formatter == nullptr)
        return;
    constexpr int kRows = 11;
    constexpr int kColumns = 5;
    std::vector<double> moves, clicks;
    for (int row = 0; row < kRows; row++) {
        int y = int(int64_t(std::max(view->DocumentHeight() - 1, 0)) * row / (kRows - 1));
        for (int column = 0; column < kColumns; column++) {
            int x = std::max(view->DocumentWidth(), 1) * (2 * column + 1) / (2 * kColumns);
            QElapsedTimer t;
            t.start();
            view->Select(x, y, ACTION_MOVE);
            moves.push_back(double(t.nsecsElapsed()) / 1e6);
            UrlQuery query;
            t.restart();
            formatter->Select(x, y, ACTION_CLICK, &query);
            clicks.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    auto report = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return std::make_pair(v.back(), v[v.size() / 2]);
    };
    auto [slowestMove, medianMove] = report(moves);
    auto [slowestClick, medianClick] = report(clicks);
    DiagErr("timing: %d pointer moves from the top of the page to its bottom: slowest %.3f ms, median %.3f ms\n",
        kRows * kColumns, slowestMove, medianMove);
    DiagErr("timing: %d clicks from the top of the page to its bottom: slowest %.3f ms, median %.3f ms\n",
        kRows * kColumns, slowestClick, medianClick);
}

bool HeadlessRunner::PreferencesDone()
{
    if (options.prefWindow.empty() || prefStage == PrefStage::Done)
        return true;
    if (prefStage == PrefStage::NotOpened) {
        // As the Edit menu item does; the dialog is there once the window
        // has handled the command.
        window->PostMessage(ui::kPreferences);
        prefStage = PrefStage::Asked;
        return false;
    }
    prefStage = PrefStage::Done;
    PrefWindow* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<PrefWindow*>(w); p && !p->IsFinished())
            dialog = p;
    if (!dialog) {
        DiagErr("velnor: the preferences command opened no window\n");
        Finish(2);
        return false;
    }
    for (const auto& [name, value] : options.prefWindow) {
        std::string why;
        if (!dialog->SetControl(name.c_str(), value.c_str(), &why)) {
            DiagErr("velnor: --pref-window %s=%s: %s\n", name.c_str(), value.c_str(), why.c_str());
            Finish(2);
            return false;
        }
    }
    if (!dialog->IsFinished())
        dialog->SetControl("ok_button", "", nullptr);
    // The page is drawn once the window has handled 'FoCh'.
    return false;
}

void HeadlessRunner::Finish(int code)
{
    done = true;
    timer->stop();
    app->SetExitCode(code);
    // The window closes as after a session; the application's quit then
    // closes any other window the page opened (scripts may open some).
    if (window)
        window->PostMessage(B_QUIT_REQUESTED);
    app->PostMessage(B_QUIT_REQUESTED);
}
