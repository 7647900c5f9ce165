/*
 * Turns a question from a worker thread into a dialog on the GUI thread and a blocking wait for
 * its result. Ask queues a call that opens the dialog, then waits on a PendingAnswer until the
 * answer, an aborted fetch or the deadline ends the loop. The queued calls and the dialog's
 * handler share ownership of that record, so one that runs after Ask has returned still finds it
 * alive.
 */
#include "UI/WindowCookieAsker.h"

#include "Engine/Base/Trace.h"
#include "Engine/Loading/FetchAbort.h"
#include "UI/CookieQuestionDialog.h"

#include <QApplication>
#include <QPointer>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// What the GUI thread and the waiting worker share for one question.
struct PendingAnswer {
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;        // guarded by lock
    bool accept = false;      // guarded by lock
    bool remember = false;    // guarded by lock
    bool abandoned = false;   // guarded by lock: the worker stopped waiting
    QPointer<CookieQuestionDialog> dialog;   // GUI thread only
};

// The longest sleep between two checks: an abort does not signal the condition variable, so it is
// noticed only when a slice ends.
constexpr auto kSlice = std::chrono::milliseconds(100);

}   // namespace

WindowCookieAsker::WindowCookieAsker(int timeLimitMs) : limitMs(timeLimitMs) {}

CookieAnswer WindowCookieAsker::Ask(const CookieQuestion& q, bool* remember)
{
    *remember = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        DiagErr("WindowCookieAsker: cookie %s from %s refused: asked where no answer can be waited for\n",
            q.name.c_str(), q.host.c_str());
        return CookieAnswer::kReject;
    }
    MutexLocker mine(turn);
    auto pending = std::make_shared<PendingAnswer>();
    QMetaObject::invokeMethod(
        app,
        [pending, q] {
            {
                // The worker may have given up before this call ran. If it gives up after this
                // check, the closing call it queues runs later on this same thread and finds the
                // dialog.
                std::lock_guard<std::mutex> l(pending->lock);
                if (pending->abandoned)
                    return;
            }
            auto* dialog = new CookieQuestionDialog(q, QApplication::activeWindow());
            QObject::connect(dialog, &CookieQuestionDialog::Answered, [pending](bool accept, bool keep) {
                std::lock_guard<std::mutex> l(pending->lock);
                pending->done = true;
                pending->accept = accept;
                pending->remember = keep;
                pending->answered.notify_all();
            });
            pending->dialog = dialog;
            dialog->open();
        },
        Qt::QueuedConnection);

    // Counted from the queueing of the question, so time spent waiting for turn does not use up
    // the limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    std::unique_lock<std::mutex> l(pending->lock);
    const char* gaveUp = nullptr;
    // Testing done first lets an answer that has already arrived win over an abort or a passed
    // deadline.
    while (!pending->done) {
        if (FetchAborted()) {
            gaveUp = "the page stopped loading";
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            gaveUp = "no answer in time";
            break;
        }
        pending->answered.wait_for(l, kSlice);
    }
    if (gaveUp) {
        pending->abandoned = true;
        l.unlock();
        QMetaObject::invokeMethod(
            app,
            [pending] {
                if (pending->dialog)
                    pending->dialog->close();
            },
            Qt::QueuedConnection);
        DiagErr("WindowCookieAsker: cookie %s from %s refused: %s\n", q.name.c_str(), q.host.c_str(), gaveUp);
        return CookieAnswer::kReject;
    }
    *remember = pending->remember;
    // The lock is still held here, so accept and remember belong to the same answer.
    return pending->accept ? CookieAnswer::kAccept : CookieAnswer::kReject;
}
