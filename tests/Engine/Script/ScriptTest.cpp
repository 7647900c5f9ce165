// The script bridge: what document and window accept and refuse, scripts
// writing into the page being read, globals shared with "javascript:"
// links, and the limits that keep a page from hanging or flooding the
// browser.
#include "Engine/Loading/Url.h"
#include "Engine/Reader/DocFormater.h"
#include "Engine/Script/JsCtx.h"
#include "Prefs/Model/Pref.h"
#include "tests/Engine/Layout/LayoutTestSupport.h"
#include "tests/Engine/Script/ScriptContext.h"
#include "tests/Support/TextCount.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// Each script is read between two plain words, so what it writes shows up between them in the
// element list. The messages pin the order of the checks too: assigning 3 to window.url fails on
// the type, while 'x' passes that and fails as not implemented.
TEST(ScriptTest, WhatTheObjectsAcceptAndRefuse)
{
    ScriptsOn scripts;
    const struct {
        const char* script;
        const char* written;   // the elements the page gets between its two words
        const char* said;      // on standard error; "" for nothing
    } kCases[] = {
        {"document.write(42)", "'42'", ""},
        {"document.write(1.5)", "'1.500000'", ""},
        {"document.write('<b>bold</b>')", "B 'bold' /B", ""},
        {"document.writeln('a'); document.write('b')", "'a' 'b'", ""},
        {"document.write('first '); document.write('second')", "'first' 'second'", ""},
        {"document.write('a', 'b')", "", ">> JsCtx::Execute failed: Error: wrong amount of arguments (line 1)\n"},
        {"var a = 1;\n\ndocument.write(true)", "", ">> JsCtx::Execute failed: Error: illegal argument (line 3)\n"},
        {"window.open(5)", "", ">> JsCtx::Execute failed: Error: wrong argument(1) type (line 1)\n"},
        {"window.open()", "", ">> JsCtx::Execute failed: Error: wrong amount of arguments (line 1)\n"},
        {"document.write(typeof window.url)", "'undefined'", "vnjs_window_url : trying to read property\n"},
        {"window.url = 'x'", "",
            "vnjs_window_url : trying to set property\n>> JsCtx::Execute failed: Error: not implemented (line 1)\n"},
        {"window.url = 3", "",
            "vnjs_window_url : trying to set property\n>> JsCtx::Execute failed: Error: wrong value type (line 1)\n"},
        {"throw 'plain'", "", ">> JsCtx::Execute failed: uncaught exception: plain\n"},
        {"missing()", "", ">> JsCtx::Execute failed: ReferenceError: missing is not defined (line 1)\n"},
        {"window.open('other.html')", "",
            "window.open: refused: windows open only for a click on a link, not while the page is read (other.html)\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.script);
        Page page(std::string("before <script>") + c.script + "</script> after");
        std::string list = ElementList(page.formatter);
        // Cuts the list down to what the script wrote. For document.write(42) it is 'before'
        // SCRIPT '42' 'after'; without the first 15 characters and the last 8, a space and '42'
        // are left, hence the space put in front of c.written below.
        std::string between = list.substr(std::string("'before' SCRIPT").size());
        between = between.substr(0, between.size() - std::string(" 'after'").size());
        EXPECT_EQ(between, c.written[0] ? std::string(" ") + c.written : "");
        EXPECT_EQ(page.err, c.said);
    }
}

TEST(ScriptTest, SourceFilesAreNeverFetched)
{
    ScriptsOn scripts;
    Page page("<script src=\"lib.js\" type=text/javascript>document.write('inline')</script>");
    EXPECT_EQ(ElementList(page.formatter), "SCRIPT 'inline'");
    EXPECT_EQ(Count(page.err, "Warning : JavaScript code in separate file is not supported (id="), 1u) << page.err;
}

TEST(ScriptTest, GlobalsAreSharedWithLinksAndAClickOpensOneWindow)
{
    ScriptsOn scripts;
    // The click runs the link's code in the page's own script context, where it finds n and
    // next(). The first call makes n 42 and opens w42.html; the second makes it 43 and is refused.
    Page page("<script>var n = 41; function next() { return 'w' + (++n) + '.html'; }</script>"
              "<a href=\"javascript:window.open(next()); window.open(next())\">open</a>");
    UrlQuery query;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(page.formatter.Select(3, 3, ACTION_CLICK, &query));
    std::string err = testing::internal::GetCapturedStderr();
    std::vector<std::string> opened = page.frame.Calls("OpenWindow");
    ASSERT_EQ(opened.size(), 1u) << err;
    EXPECT_NE(opened[0].find("w42.html"), std::string::npos) << opened[0];
    EXPECT_EQ(Count(err, "window.open: refused: one window per click (w43.html)"), 1u) << err;
    // The next click may open one again.
    testing::internal::CaptureStderr();
    page.formatter.Select(3, 3, ACTION_CLICK, &query);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(page.frame.Calls("OpenWindow").size(), 2u);
}

TEST(ScriptTest, SelfWritingScriptsStopAtTheDepthLimit)
{
    ScriptsOn scripts;
    // again() writes a script that calls again(), so without a limit the reading would not end.
    // The backslash in the inner closing tag keeps the page reader from ending the outer script
    // there; in a script string an escaped slash is just a slash.
    Page page("<script>function again() { document.write('<script>again()<\\/script>'); } again();</script>end");
    // The page's script and 21 written ones, each by the one before.
    EXPECT_EQ(Count(ElementList(page.formatter), "SCRIPT"), 22u);
    // One message is enough: the refused text holds the next call, so dropping it ends the chain.
    EXPECT_EQ(page.err, "document.write: dropped: the text would be written 22 scripts deep (at most 21)\n");
    EXPECT_NE(ElementList(page.formatter).find("'end'"), std::string::npos);
}

TEST(ScriptTest, WritesPastThePageBudgetAreDropped)
{
    JsCtx::Limits limits;
    // Three writes of 400 bytes against 1000: the first two add up to 800 and pass, the third
    // would make 1200 and is dropped whole.
    limits.writtenBytes = 1000;
    ScriptContext c(limits);
    // Outside a parse each write that is let through says it has nowhere to go.
    c.Run("for (var i = 0; i < 3; i++) document.write('x'.repeat(400));");
    EXPECT_EQ(Count(c.err, "no document is being read"), 2u) << c.err;
    EXPECT_EQ(Count(c.err, "document.write: the page's scripts may write 1000 bytes"), 1u);
    // One byte would fit into the 200 left, but the first refusal closes the budget. The count
    // stays 2 because Run appends to c.err, which still holds the two earlier messages.
    c.Run("document.write('y')");
    EXPECT_EQ(Count(c.err, "no document is being read"), 2u) << "later writes are dropped too";
}

TEST(ScriptTest, RunawayScriptsAreStoppedAndTheContextLivesOn)
{
    JsCtx::Limits limits;
    limits.timeMs = 100;
    ScriptContext c(limits);
    c.Run("var kept = 7; while (true) {}");
    EXPECT_EQ(c.err, ">> JsCtx::Execute failed: the script ran longer than 100 ms and was stopped\n");
    c.err.clear();
    c.Run("if (kept !== 7) throw 'lost';");
    EXPECT_EQ(c.err, "") << "a later script runs, with the globals";
    // What a stopped run made and dropped is not kept: later runs go on.
    limits.timeMs = 60000;
    // The time limit was raised to a minute first, so that it is memory that stops the next run.
    limits.memoryBytes = size_t(64) << 20;
    c.ctx.SetLimits(limits);
    // 131072 doubles of 8 bytes are 1 MiB, and fill writes them all. heap is local to the
    // function: once the run is stopped nothing refers to it, so the context may go on. A global
    // would keep the arrays, as c does in ThePageSharesOneMemoryBudget.
    c.Run("(function () { var heap = []; while (true) heap.push(new Float64Array(131072).fill(1)); })()");
    EXPECT_EQ(c.err, ">> JsCtx::Execute failed: the script grew the browser past the 64 MiB its page's scripts may use\n");
    c.err.clear();
    c.Run("if (kept !== 7) throw 'lost';");
    EXPECT_EQ(c.err, "");
}

namespace {

// The limits of the contexts made meanwhile.
struct LimitsForNewPages {
    explicit LimitsForNewPages(const JsCtx::Limits& limits) { JsCtx::SetDefaultLimits(limits); }
    // Puts back the built-in limits, not those in force before, so two of these must not be
    // nested. Without it the small limits would reach tests that run later in the same process.
    ~LimitsForNewPages() { JsCtx::SetDefaultLimits(JsCtx::Limits()); }
};

}   // namespace

TEST(ScriptTest, ThePageSharesOneTimeBudget)
{
    ScriptsOn scripts;
    JsCtx::Limits limits;
    limits.timeMs = 50;
    limits.pageTimeMs = 120;
    LimitsForNewPages scope(limits);
    std::string html = "<a href=\"javascript:document.write('clicked')\">link</a>";
    // Five endless loops ask for 250 ms of the page's 120, so the budget runs out with scripts
    // still to come.
    for (int i = 0; i < 5; i++)
        html += "<script>while (true) {}</script>";
    html += "<script>document.write('late')</script>after";
    Page page(html);
    // Two runs of 50 ms, then one with the 20 ms left; a run stopped late
    // (a loaded machine) leaves less, so the third may never start.
    const size_t full = Count(page.err, "ran longer than 50 ms and was stopped");
    EXPECT_GE(full, 1u) << page.err;
    EXPECT_LE(full, 2u) << page.err;
    const size_t stopped = Count(page.err, "ran longer than");
    EXPECT_GE(stopped, full) << page.err;
    EXPECT_LE(stopped, 3u) << "never more runs than the page's time holds\n" << page.err;
    const std::string off = "Scripts are off for this page: they have run for the 0.12 s a page's scripts may take";
    EXPECT_EQ(Count(page.err, off + "\n"), 1u) << page.err;
    std::string list = ElementList(page.formatter);
    EXPECT_EQ(list.find("'late'"), std::string::npos) << list;
    EXPECT_NE(list.find("'after'"), std::string::npos) << "the page is read on";
    std::vector<std::string> said = page.frame.Calls("Message");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(off), std::string::npos) << said[0];
    // Links run nothing either.
    UrlQuery query;
    testing::internal::CaptureStderr();
    page.formatter.Select(3, 3, ACTION_CLICK, &query);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The next page has a budget of its own.
    Page next("<script>document.write('fresh')</script>");
    // The small limits still hold here, as scope is alive: it is the time used that starts afresh,
    // not the limit that is gone.
    EXPECT_EQ(ElementList(next.formatter), "SCRIPT 'fresh'");
}

TEST(ScriptTest, ThePageSharesOneMemoryBudget)
{
    JsCtx::Limits limits;
    limits.memoryBytes = size_t(96) << 20;
    ScriptContext c(limits);
    // 1 MiB arrays: what a global holds stays, what a function held goes.
    const char kKeep[] = "var %s = []; for (var i = 0; i < 40; i++) %s.push(new Float64Array(131072).fill(i));";
    const char kDrop[] = "(function () { var t = []; for (var i = 0; i < 40; i++) t.push(new Float64Array(131072).fill(i)); })()";
    char code[256];
    // The four runs take 40 MiB each, 160 in all. They pass a limit of 96 because the arrays of
    // both kDrop runs can be given back: a and b together hold 80.
    c.Run(kDrop);
    std::snprintf(code, sizeof code, kKeep, "a", "a");
    c.Run(code);
    c.Run(kDrop);
    std::snprintf(code, sizeof code, kKeep, "b", "b");
    c.Run(code);
    EXPECT_EQ(c.err, "") << "80 of 96 MiB are kept";
    // c is a global too, so the arrays it took before the stop stay reachable and the page remains
    // over its limit. Hence the second message, which turns scripts off.
    c.Run("var c = []; while (true) c.push(new Float64Array(131072).fill(1));");
    EXPECT_EQ(c.err, ">> JsCtx::Execute failed: the script grew the browser past the 96 MiB its page's scripts may use\n"
                     "Scripts are off for this page: they hold more than the 96 MiB a page's scripts may use\n");
    EXPECT_TRUE(c.ctx.IsOff());
    c.err.clear();
    // An active context would complain here that no document is being read; the silence shows that
    // the code was not run.
    c.Run("document.write('x')");
    EXPECT_EQ(c.err, "") << "nothing runs, nothing is written";
}

TEST(ScriptTest, NoContextWithoutScripts)
{
    ScriptsOn scripts(false);
    Page page("<script>document.write('x')</script><a href=\"javascript:document.write('y')\">link</a>");
    // With scripts off the formatter has no context at all, so Script() is null. The elements are
    // still listed, but the script writes nothing.
    EXPECT_EQ(page.formatter.Script(), nullptr);
    EXPECT_EQ(ElementList(page.formatter), "SCRIPT A 'link' /A");
    UrlQuery query;
    EXPECT_FALSE(page.formatter.Select(3, 3, ACTION_CLICK, &query));
}
