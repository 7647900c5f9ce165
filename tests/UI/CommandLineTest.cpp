/*
 * Checks how an argument list becomes a CommandLine, how a bare argument becomes a location, and
 * what the help text holds. Most tests go through Parse, which puts the program name in front of
 * the arguments, and then compare fields of the result; ToLocation and HelpText are called
 * directly. The test for bare paths writes files to a temporary folder and moves the whole process
 * there for two checks, so it has to move back before it ends.
 */
#include "Engine/Base/Trace.h"
#include "UI/CommandLine.h"
#include "tests/Support/TestPaths.h"
#include "tests/UI/UiTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

// The vector comes by value, so the insert changes a copy and a row of a table can be passed as it
// is. The pointers must name strings that outlive the call; the callers pass literals.
CommandLine Parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "velnor");
    return ParseCommandLine(int(args.size()), args.data());
}

}   // namespace

TEST(CommandLineTest, ModesAndErrors)
{
    // Rows that test a malformed value also give --render and a location where the option needs
    // them, so that the value is the one thing wrong. --click, --key, --file, --shot-at and
    // --pref-window are errors without --render, while --pref also works for a window. An empty
    // value is accepted for --pref-window ("home_page=") but not for --file ("f=").
    const struct {
        std::vector<const char*> args;
        CommandLine::Mode mode;
    } kCases[] = {
        {{}, CommandLine::kWindow},
        {{"http://a/"}, CommandLine::kWindow},
        {{"http://a/", "http://b/"}, CommandLine::kWindow},
        {{"--help"}, CommandLine::kHelp},
        {{"--version"}, CommandLine::kVersion},
        {{"--render", "o.png", "http://a/"}, CommandLine::kRender},
        {{"--render", "o.png"}, CommandLine::kError},
        {{"--render", "o.png", "a", "b"}, CommandLine::kError},
        {{"--render"}, CommandLine::kError},
        {{"--size", "800", "--render", "o.png", "u"}, CommandLine::kError},
        {{"--size", "0x10", "--render", "o.png", "u"}, CommandLine::kError},
        {{"--timeout", "abc", "--render", "o.png", "u"}, CommandLine::kError},
        {{"--trace", "0xZZ", "--render", "o.png", "u"}, CommandLine::kError},
        {{"--click", "3", "--render", "o.png", "u"}, CommandLine::kError},
        {{"--click", "3,4", "u"}, CommandLine::kError},
        {{"--key", "x", "u"}, CommandLine::kError},
        {{"--render", "o.png", "u", "--key"}, CommandLine::kError},
        {{"--pref", "novalue", "u"}, CommandLine::kError},
        {{"--pref", "_useJavaScript=false", "u"}, CommandLine::kWindow},
        {{"--bogus", "u"}, CommandLine::kError},
        {{"--pref-window", "home_page=x", "u"}, CommandLine::kError},
        {{"--pref-window", "=x", "--render", "o.png", "u"}, CommandLine::kError},
        {{"--pref-window", "home_page=", "--render", "o.png", "u"}, CommandLine::kRender},
        {{"--auth", "nocolon", "u"}, CommandLine::kError},
        {{"--auth"}, CommandLine::kError},
        {{"--auth", "u:p", "--render", "o.png", "u"}, CommandLine::kRender},
        {{"--file", "f=/tmp/x", "u"}, CommandLine::kError},
        {{"--file", "f=", "--render", "o.png", "u"}, CommandLine::kError},
        {{"--file", "=/tmp/x", "--render", "o.png", "u"}, CommandLine::kError},
        {{"--file", "f=/tmp/x=y", "--render", "o.png", "u"}, CommandLine::kRender},
        {{"--shot-at", "100", "s.png", "u"}, CommandLine::kError},
        {{"--shot-at", "soon", "s.png", "--render", "o.png", "u"}, CommandLine::kError},
        {{"--shot-at", "-5", "s.png", "--render", "o.png", "u"}, CommandLine::kError},
        {{"--render", "o.png", "u", "--shot-at", "100"}, CommandLine::kError},
    };
    for (auto& c : kCases) {
        std::string name;
        for (const char* a : c.args)
            name += std::string(a) + " ";
        // The joined arguments go into each failure message; without them a failing row could not
        // be told from the others.
        SCOPED_TRACE(name);
        EXPECT_EQ(Parse(c.args).mode, c.mode);
    }
}

TEST(CommandLineTest, RenderOptionsAreRead)
{
    // Clicks and keys are mixed on purpose: they must end up in one list of steps, not in one list
    // for each kind.
    CommandLine c = Parse({"--render", "out.png", "--size", "320x240", "--timeout", "7", "--trace", "0x20",
        "--pref", "_httpProxyPort=3128", "--click", "10,20", "--key", "hello world", "--click", "5,6", "--key",
        "Return", "--pref-window", "cookie=Ask", "--pref-window", "home_page=http://h/?a=b", "http://a/"});
    ASSERT_EQ(c.mode, CommandLine::kRender);
    EXPECT_EQ(c.output, "out.png");
    EXPECT_EQ(c.width, 320);
    EXPECT_EQ(c.height, 240);
    EXPECT_EQ(c.timeoutSeconds, 7);
    EXPECT_TRUE(c.traceGiven);
    EXPECT_EQ(c.trace, 0x20u);
    ASSERT_EQ(c.prefs.size(), 1u);
    EXPECT_EQ(c.prefs[0].first, "_httpProxyPort");
    EXPECT_EQ(c.prefs[0].second, "3128");
    // Clicks and keys keep their order.
    ASSERT_EQ(c.steps.size(), 4u);
    EXPECT_EQ(c.steps[0].kind, CommandLine::Step::kClick);
    EXPECT_EQ(c.steps[1].kind, CommandLine::Step::kKey);
    EXPECT_EQ(c.steps[1].keys, "hello world");
    EXPECT_EQ(c.steps[2].kind, CommandLine::Step::kClick);
    // Step 2 is the second --click, "5,6"; the key step between the two clicks keeps its place at
    // index 1.
    EXPECT_EQ(std::make_pair(c.steps[2].x, c.steps[2].y), std::make_pair(5, 6));
    EXPECT_EQ(c.steps[3].keys, "Return");
    ASSERT_EQ(c.prefWindow.size(), 2u);
    EXPECT_EQ(c.prefWindow[1], std::make_pair(std::string("home_page"), std::string("http://h/?a=b")));
    EXPECT_EQ(c.Location(), "http://a/");
    // Masks may be decimal as well: 4259840 is 65 * 65536, which is 0x00410000.
    EXPECT_EQ(Parse({"--render", "o", "--trace", "4259840", "u"}).trace, 0x00410000u);
    // The same field name given twice makes two entries; the second does not replace the first.
    CommandLine files = Parse({"--render", "o", "--file", "up=/a/b.txt", "--file", "up=/c", "u"});
    ASSERT_EQ(files.files.size(), 2u);
    EXPECT_EQ(files.files[0], std::make_pair(std::string("up"), std::string("/a/b.txt")));
    EXPECT_NE(HelpText().find("--file NAME=PATH"), std::string::npos);
    // Pictures along the way, in the order given.
    CommandLine shots = Parse({"--render", "o", "--shot-at", "1500", "a.png", "--shot-at", "0", "b.png", "u"});
    // --shot-at takes two arguments, a time and a path. The list is not sorted by time: 1500 stays
    // before 0.
    ASSERT_EQ(shots.shots.size(), 2u);
    EXPECT_EQ(shots.shots[0].ms, 1500);
    EXPECT_EQ(shots.shots[0].path, "a.png");
    EXPECT_EQ(shots.shots[1].ms, 0);
    EXPECT_EQ(shots.Location(), "u");
    EXPECT_NE(HelpText().find("Ctrl+Left"), std::string::npos) << "--help says which keys --key presses";
}

TEST(CommandLineTest, AuthSplitsAtTheFirstColon)
{
    CommandLine c = Parse({"--auth", "alice:pass:word", "http://a/"});
    EXPECT_TRUE(c.authGiven);
    EXPECT_EQ(c.authUser, "alice");
    EXPECT_EQ(c.authPassword, "pass:word");
    // authGiven tells a command line without --auth from one that has it, whatever the user and
    // password fields hold.
    EXPECT_FALSE(Parse({"http://a/"}).authGiven);
    EXPECT_NE(std::strstr(kUsage, "--auth USER:PASSWORD"), nullptr);
}

TEST(CommandLineTest, OnlyASingleLocationIsUsed)
{
    EXPECT_EQ(Parse({}).Location(), "");
    // Two locations still parse as kWindow, but Location() is then empty, just as for none, so a
    // caller cannot tell the two cases apart by it.
    EXPECT_EQ(Parse({"http://a/", "http://b/"}).Location(), "");
    EXPECT_EQ(Parse({"http://a/"}).Location(), "http://a/");
}

TEST(CommandLineTest, BarePathsBecomeFileUrls)
{
    std::string dir = MakeTempDir("velnor-cmdline");
    ASSERT_FALSE(dir.empty());
    WriteFile(dir + "/page.html", "<p>x</p>");
    WriteFile(dir + "/mark.desktop", "[Desktop Entry]\nType=Link\nName=Example\nURL=http://www.example.org/x\n");
    // An absolute path becomes a file URL whether or not the file exists, and a .desktop link
    // gives the URL it holds. Text with a scheme stays as it is, and so does a bare name that is
    // no file here.
    const struct {
        std::string in;
        std::string want;
    } kCases[] = {
        {dir + "/page.html", "file://" + dir + "/page.html"},
        {dir + "/mark.desktop", "http://www.example.org/x"},
        {"/no/such/file.html", "file:///no/such/file.html"},
        {"http://www.example.org/", "http://www.example.org/"},
        {"file:///etc/hostname", "file:///etc/hostname"},
        {"javascript:alert(1)", "javascript:alert(1)"},
        {"www.example.org", "www.example.org"},
    };
    for (auto& c : kCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ToLocation(c.in.c_str()), c.want);
    }
    // A file of the working folder with a fragment: the file, at the
    // fragment.
    char* cwd = getcwd(nullptr, 0);
    // From here relative names are looked up in the temporary folder, where page.html exists and
    // none.html does not.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(ToLocation("page.html#part"), "file://" + dir + "/page.html#part");
    // Unlike the absolute path above, a relative name that matches no file comes back unchanged,
    // fragment included.
    EXPECT_EQ(ToLocation("none.html#part"), "none.html#part");
    // The working folder belongs to the process; without this step later tests would run in the
    // temporary folder.
    EXPECT_EQ(chdir(cwd), 0);
    // getcwd with a null buffer allocates the result itself, so it is freed here.
    std::free(cwd);
}

TEST(CommandLineTest, HelpListsEveryTraceBitByMaskAndName)
{
    std::string help = HelpText();
    // rfind with position 0 can match only at the very start, so this checks that the help begins
    // with the usage text.
    EXPECT_EQ(help.rfind(kUsage, 0), 0u);
    EXPECT_NE(help.find("0x02410000 at start"), std::string::npos) << help;
    for (const TraceBit& bit : kTraceBits) {
        char row[64];
        // A mask of 0x20 gives the row "0x00000020" and then the name. The newline in front ties
        // the match to the start of a line, and the space behind stops a name from matching a
        // longer one that begins with it. Names of up to 47 characters fit the buffer; snprintf
        // would cut longer ones.
        std::snprintf(row, sizeof row, "\n  0x%08X  %s ", unsigned(bit.mask), bit.name);
        EXPECT_NE(help.find(row), std::string::npos) << row;
    }
}
