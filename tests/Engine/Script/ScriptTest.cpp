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

#include <string>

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
    Page page("<script>function again() { document.write('<script>again()<\\/script>'); } again();</script>end");
    // The page's script and 21 written ones, each by the one before.
    EXPECT_EQ(Count(ElementList(page.formatter), "SCRIPT"), 22u);
    EXPECT_EQ(page.err, "document.write: dropped: the text would be written 22 scripts deep (at most 21)\n");
    EXPECT_NE(ElementList(page.formatter).find("'end'"), std::string::npos);
}

TEST(ScriptTest, WritesPastThePageBudgetAreDropped)
{
    JsCtx::Limits limits;
    limits.writtenBytes = 1000;
    ScriptContext c(limits);
    // Outside a parse each write that is let through says it has nowhere to go.
    c.Run("for (var i = 0; i < 3; i++) document.write('x'.repeat(400));");
    EXPECT_EQ(Count(c.err, "no document is being read"), 2u) << c.err;
    EXPECT_EQ(Count(c.err, "document.write: the page's scripts may write 1000 bytes"), 1u);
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

    limits.timeMs = 60000;
    limits.memoryBytes = size_t(64) << 20;
    c.ctx.SetLimits(limits);
    c.Run("var heap = []; while (true) heap.push(new Array(100000).fill(1));");
    EXPECT_EQ(c.err, ">> JsCtx::Execute failed: the script grew the browser by more than 64 MiB and was stopped\n");
}

TEST(ScriptTest, NoContextWithoutScripts)
{
    ScriptsOn scripts(false);
    Page page("<script>document.write('x')</script><a href=\"javascript:document.write('y')\">link</a>");
    EXPECT_EQ(page.formatter.Script(), nullptr);
    EXPECT_EQ(ElementList(page.formatter), "SCRIPT A 'link' /A");
    UrlQuery query;
    EXPECT_FALSE(page.formatter.Select(3, 3, ACTION_CLICK, &query));
}
