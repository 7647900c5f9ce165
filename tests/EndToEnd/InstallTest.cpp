// The browser installed under a prefix, as a desktop expects it, and its
// desktop entry installed for one user.
#include "tests/Support/TestPaths.h"
#include "tests/Support/VelnorProcess.h"
#include "tests/UI/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Installs the build with cmake into a temporary folder made for the test and checks what arrives
// there, then runs the installed binary itself. External commands go through a helper that gives
// back exit code and output, and the checks read the installed files from disk. The first test
// looks at two layouts of the prefix, the desktop entry, the metainfo and the manual page. The
// second has the installed binary add and remove a user's desktop entry, then compares its window
// with that of the build's binary. An install has to succeed before anything below it is checked,
// so its failure ends the test.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Waits up to two minutes. A program that can't start, crashes or runs over that time leaves
// status at -1 with both texts empty, so a check for status 0 fails without output to show.
ToolRun RunTool(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ToolRun r;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.status = p.exitCode();
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

// stat follows symbolic links, so a link to a regular file counts, while a folder or a missing
// path does not.
bool IsFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The value of key in the [Desktop Entry] group.
std::string EntryValue(const std::string& entry, const std::string& key)
{
    // The newline before and the equals sign after keep the match to a whole key: Name does not
    // match inside GenericName. Without an action group the second find gives npos, and no
    // position is greater than that.
    size_t at = entry.find("\n" + key + "=");
    if (at == std::string::npos || at > entry.find("\n[Desktop Action"))
        return "";
    // Steps over the newline, the key and the equals sign. For "\nIcon=velnor\n" found at 0 this
    // is 0 + 4 + 2 = 6, the v, and the next newline at 12 gives a length of 6.
    at += key.size() + 2;
    return entry.substr(at, entry.find('\n', at) - at);
}

// Relative to a data folder, so the same list serves for share under a prefix and for the user's
// XDG_DATA_HOME.
const std::vector<std::string> kIconFiles = {
    "icons/hicolor/16x16/apps/velnor.png", "icons/hicolor/24x24/apps/velnor.png",
    "icons/hicolor/32x32/apps/velnor.png", "icons/hicolor/48x48/apps/velnor.png",
    "icons/hicolor/64x64/apps/velnor.png", "icons/hicolor/128x128/apps/velnor.png",
    "icons/hicolor/256x256/apps/velnor.png", "icons/hicolor/scalable/apps/velnor.svg",
};

class InstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("velnor-install");
        // A fatal failure here keeps the test body from running. With an empty dir its paths would
        // start at the root of the file system.
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { RemoveTree(dir); }
    // cmake --install into prefix, under destdir when not empty.
    ToolRun Install(const std::string& prefix, const std::string& destdir = "")
    {
        // cmake takes DESTDIR from the environment, not from an argument, and puts it in front of
        // the prefix.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!destdir.empty())
            env.insert("DESTDIR", QString::fromStdString(destdir));
        return RunTool(VELNOR_CMAKE_COMMAND, {"--install", VELNOR_BINARY_DIR, "--prefix", QString::fromStdString(prefix)},
            env);
    }
    std::string dir;
};

}   // namespace

TEST_F(InstallTest, APrefixGetsTheBinaryItsFilesAndWhatTheDesktopReads)
{
    // The second case names a system prefix but is staged, so its files land in stage/usr/local
    // below the temporary folder and the real /usr/local stays untouched.
    const struct {
        const char* what;
        std::string prefix;
        std::string destdir;
    } kInstalls[] = {
        {"prefix", dir + "/prefix", ""},
        {"DESTDIR", "/usr/local", dir + "/stage"},
    };
    for (const auto& install : kInstalls) {
        SCOPED_TRACE(install.what);
        ToolRun r = Install(install.prefix, install.destdir);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        // Plain joining works because the prefix is absolute; with an empty destdir the root is
        // the prefix itself.
        const std::string root = install.destdir + install.prefix;
        std::vector<std::string> files = {"bin/velnor", "share/applications/velnor.desktop", "share/man/man1/velnor.1",
            "share/metainfo/org.velnor.velnor.metainfo.xml", "share/velnor/Icons/BackHigh.png",
            "share/velnor/Icons/BackGround1.png", "share/velnor/demo/index.html"};
        for (const std::string& icon : kIconFiles)
            files.push_back("share/" + icon);
        for (const std::string& f : files)
            EXPECT_TRUE(IsFile(root + "/" + f)) << f;
        EXPECT_FALSE(IsFile(root + "/share/velnor/Icons/make_icons.py")) << "the picture script stays in the checkout";
    }
    const std::string root = dir + "/prefix";

    // The entry says what the desktop needs, and both validators pass.
    const std::string entry = ReadTestFile(root + "/share/applications/velnor.desktop");
    const struct {
        const char* key;
        const char* value;
    } kKeys[] = {
        {"Name", "Velnor"}, {"GenericName", "Web Browser"}, {"Exec", "velnor %U"}, {"Icon", "velnor"},
        {"Categories", "Network;WebBrowser;"}, {"StartupWMClass", "Velnor"},
        {"MimeType", "text/html;application/xhtml+xml;x-scheme-handler/http;x-scheme-handler/https;"},
    };
    for (const auto& k : kKeys)
        EXPECT_EQ(EntryValue(entry, k.key), k.value) << k.key;
    // GTEST_SKIP returns from the test body, so what follows runs with both tools present; the
    // file and key checks above have been made by then.
    for (const char* tool : {"desktop-file-validate", "appstreamcli"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed (Debian packages desktop-file-utils and appstream)";
    ToolRun entryCheck = RunTool("desktop-file-validate", {QString::fromStdString(root + "/share/applications/velnor.desktop")});
    EXPECT_EQ(entryCheck.status, 0) << entryCheck.out << entryCheck.err;
    ToolRun metaCheck = RunTool("appstreamcli",
        {"validate", "--no-net", QString::fromStdString(root + "/share/metainfo/org.velnor.velnor.metainfo.xml")});
    EXPECT_EQ(metaCheck.status, 0) << metaCheck.out << metaCheck.err;

    // The manual page holds every option --help names.
    const std::string page = ReadTestFile(root + "/share/man/man1/velnor.1");
    VelnorRun help = RunVelnor({"--help"}, dir + "/config", dir);
    ASSERT_EQ(help.exitCode, 0);
    size_t options = 0;
    // A match is a line that starts with two spaces and two dashes. Searching again from at + 1
    // leaves the newline that opens the next option line to be found.
    for (size_t at = help.out.find("\n  --"); at != std::string::npos; at = help.out.find("\n  --", at + 1)) {
        // at + 3 skips the newline and both spaces. With "\n  --render FILE" at 0, the blank is
        // found at 11, and 11 - 0 - 3 = 8 characters give --render.
        std::string option = help.out.substr(at + 3, help.out.find_first_of(" \n", at + 3) - at - 3);
        // The page writes a dash as backslash and dash, so --window-shot is looked for as
        // \-\-window\-shot.
        std::string roff;
        for (char c : option)
            roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(page.find(".B " + roff), std::string::npos) << option;
        options++;
    }
    // Were the layout of the help to change so that nothing matched, the loop would check nothing
    // and pass; this lower bound catches that.
    EXPECT_GE(options, 15u);
    EXPECT_NE(page.find(".SH \"EXIT STATUS\""), std::string::npos);
}

TEST_F(InstallTest, TheInstalledBinaryFindsItsFilesAndInstallsTheUsersEntry)
{
    const std::string prefix = dir + "/prefix";
    ToolRun r = Install(prefix);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const QString installed = QString::fromStdString(prefix + "/bin/velnor");
    const std::string data = dir + "/data";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both folders lie in the temporary one, so the user's real entry and settings stay as they
    // are. Adding and removing share this environment, since the removal must look where the entry
    // was put.
    env.insert("XDG_DATA_HOME", QString::fromStdString(data));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir + "/config"));

    ToolRun add = RunTool(installed, {"--install-desktop"}, env);
    ASSERT_EQ(add.status, 0) << add.err;
    for (const std::string& icon : kIconFiles)
        EXPECT_TRUE(IsFile(data + "/" + icon)) << icon;
    const std::string entry = ReadTestFile(data + "/applications/velnor.desktop");
    // The user's entry carries the full path of the binary, unlike the prefix's entry, which has
    // the bare name and relies on the search path.
    EXPECT_EQ(EntryValue(entry, "Exec"), installed.toStdString() + " %U") << "the entry starts this binary";
    EXPECT_EQ(EntryValue(entry, "Icon"), "velnor");
    EXPECT_NE(add.out.find(data + "/applications/velnor.desktop"), std::string::npos) << add.out;
    // Here a missing validator leaves out this one check and the test goes on.
    if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
        ToolRun check = RunTool("desktop-file-validate", {QString::fromStdString(data + "/applications/velnor.desktop")});
        EXPECT_EQ(check.status, 0) << check.out;
    }
    ToolRun remove = RunTool(installed, {"--uninstall-desktop"}, env);
    EXPECT_EQ(remove.status, 0);
    EXPECT_FALSE(IsFile(data + "/applications/velnor.desktop"));
    for (const std::string& icon : kIconFiles)
        EXPECT_FALSE(IsFile(data + "/" + icon)) << icon;

    // The toolbar pictures come from the prefix: the installed window looks
    // as the one of the build does.
    WriteFile(dir + "/page.html", "<html><body><p>installed</p></body></html>");
    const std::string page = "file://" + dir + "/page.html";
    // Index 0 is the build's binary, index 1 the installed one.
    QImage shots[2];
    const QString binaries[2] = {QString(VELNOR_BINARY_DIR) + "/velnor", installed};
    for (int i = 0; i < 2; i++) {
        const std::string shot = dir + "/window" + std::to_string(i) + ".png";
        QProcessEnvironment headless = env;
        // The offscreen platform of Qt draws windows without a display.
        headless.insert("QT_QPA_PLATFORM", "offscreen");
        ToolRun render = RunTool(binaries[i],
            {"--render", QString::fromStdString(dir + "/page.png"), "--window-shot", QString::fromStdString(shot),
                QString::fromStdString(page)},
            headless);
        ASSERT_EQ(render.status, 0) << render.err;
        // Two pictures that failed to load would both be null and compare equal, so loading is
        // asserted.
        ASSERT_TRUE(shots[i].load(QString::fromStdString(shot)));
    }
    // The status bar at the bottom says how long each load took.
    ASSERT_EQ(shots[0].size(), shots[1].size());
    // Leaves out the bottom 30 rows, where the load time differs between runs: of a window 600
    // high, rows 0 to 569 are compared. One rectangle fits both shots because their sizes were
    // found equal.
    const QRect above(0, 0, shots[0].width(), shots[0].height() - 30);
    EXPECT_EQ(shots[0].copy(above), shots[1].copy(above));
}
