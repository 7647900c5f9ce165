/*
 * Checks where shared files are found, how the desktop entry is rewritten for a given binary, and
 * what the about box names. The search test builds an installed tree and a checkout in a temporary
 * folder and passes the binary's folder to SharedFiles, so nothing depends on where the test
 * itself runs. The desktop entry is handled purely as text: a shipped entry and a binary path go
 * in, and the whole result is compared.
 */
#include "UI/AboutBox.h"
#include "UI/DesktopEntry.h"
#include "UI/SharedFiles.h"

#include "tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <QDir>

TEST(SharedFilesTest, FoundBesideAnInstalledBinaryOrABuildInTheCheckout)
{
    std::string root = MakeTempDir("velnor-shared");
    ASSERT_FALSE(root.empty());
    ScopedRemove cleanup{root};
    for (const char* file : {"prefix/share/velnor/demo/index.html", "prefix/share/applications/velnor.desktop",
             "checkout/build/Icons/BackHigh.png", "checkout/share/demo/index.html",
             "checkout/share/applications/velnor.desktop"}) {
        std::string path = root + "/" + file;
        // The folders have to exist before the file is written, so the path is cut at its last
        // slash and that part is created first.
        QDir().mkpath(QString::fromStdString(path.substr(0, path.rfind('/'))));
        WriteTestFile(path, "x");
    }
    QDir().mkpath(QString::fromStdString(root + "/prefix/bin"));
    const std::string installed = root + "/prefix/bin";
    const std::string build = root + "/checkout/build";
    // From prefix/bin, Find looks in share/velnor, while FindData looks in share itself, where
    // files for the whole desktop lie.
    EXPECT_EQ(SharedFiles::Find("demo/index.html", installed), root + "/prefix/share/velnor/demo/index.html");
    EXPECT_EQ(SharedFiles::FindData("applications/velnor.desktop", installed),
        root + "/prefix/share/applications/velnor.desktop");
    EXPECT_EQ(SharedFiles::Find("Icons/BackHigh.png", build), root + "/checkout/build/Icons/BackHigh.png");
    EXPECT_EQ(SharedFiles::Find("demo/index.html", build), root + "/checkout/share/demo/index.html");
    EXPECT_EQ(SharedFiles::FindData("applications/velnor.desktop", build),
        root + "/checkout/share/applications/velnor.desktop");
    // The icon exists only in the checkout's build folder, so the installed binary must not find
    // it.
    EXPECT_EQ(SharedFiles::Find("Icons/BackHigh.png", installed), "");
    EXPECT_EQ(SharedFiles::Find("demo", installed), "") << "a folder is no file";
}

TEST(DesktopEntryTest, ExecAndTryExecNameTheBinaryQuotedAsTheFormatAsks)
{
    const std::string shipped = "[Desktop Entry]\nName=Velnor\nExec=velnor %U\nTryExec=velnor\nActions=new;\n\n"
                                "[Desktop Action new]\nName=New Window\nExec=velnor\n";
    // A path with a space, a quote or a percent sign is put in quotes. A quote inside gets two
    // backslashes in the file: reading the value turns them into one, and that one then escapes
    // the quote. A percent sign is doubled because a single one starts a field code such as %U.
    const struct {
        std::string binary;
        std::string exec;   // the Exec value of the main group
    } kCases[] = {
        {"/opt/velnor/bin/velnor", "/opt/velnor/bin/velnor"},
        {"/home/a b/velnor", "\"/home/a b/velnor\""},
        {"/tmp/say \"hi\"/velnor", "\"/tmp/say \\\\\"hi\\\\\"/velnor\""},
        {"/tmp/100%/velnor", "\"/tmp/100%%/velnor\""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.binary);
        const std::string entry = DesktopEntry::EntryFor(shipped, c.binary);
        // Both Exec lines change and the first keeps its %U, while TryExec takes the plain path,
        // without quotes or doubling. Comparing the whole text also proves that the other lines
        // stay as they were.
        EXPECT_EQ(entry, "[Desktop Entry]\nName=Velnor\nExec=" + c.exec + " %U\nTryExec=" + c.binary
                + "\nActions=new;\n\n[Desktop Action new]\nName=New Window\nExec=" + c.exec + "\n");
    }
}

TEST(AboutBoxTest, NamesTheVersionLicenceAndLibraries)
{
    const QString text = AboutBox::Text();
    for (const QString& part : {QString("Velnor " VELNOR_VERSION), QString("GPL-3.0-or-later"),
             QString("Qt ") + qVersion(), QString("OpenSSL"), QString("zlib")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString();
}
