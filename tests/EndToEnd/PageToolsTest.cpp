// The page tools through the real binary, headless: the text of a page as
// laid out, what a drag and Ctrl+A copy, find's counts and where it
// scrolls, printing to PDF (read back with pdftotext), and zoom.

#include "tests/EndToEnd/RenderFixture.h"
#include "tests/Support/TestPages.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The output of a poppler tool on a file, or empty.
std::string Poppler(const char* tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return std::string();
    return p.readAllStandardOutput().toStdString();
}

class PageToolsTest : public RenderTest {
protected:
    // Renders html with args; the run's standard error.
    std::string Run(const char* name, const std::string& html, const QStringList& args, const char* size = "400x300")
    {
        std::string png = dir + "/" + name + ".png";
        QStringList all = {"--render", QString::fromStdString(png), "--size", size};
        all += args;
        all += QString::fromStdString(Page((std::string(name) + ".html").c_str(), html));
        ProcessRun r = Velnor(all);
        EXPECT_TRUE(r.finished) << name;
        EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err.substr(0, 2000);
        return r.err;
    }
    QString Out(const char* file) const { return QString::fromStdString(dir + "/" + file); }
};

const char* const kStructured =
    "<html><body><h2>Prices</h2><table border=1><tr><th>Fruit<th>Price</tr><tr><td>apple<td>3</tr>"
    "<tr><td>pear<td>4</tr></table><ul><li>ripe<li>sweet</ul><ol><li>wash<li>eat</ol>"
    "<pre>  two  blanks\n\nafter an empty line</pre><p>The end, in <b>bold</b>.</p></body></html>";

TEST_F(PageToolsTest, TextOutputFollowsTheLayout)
{
    const struct {
        const char* name;
        const char* html;
        const char* want;
    } kPages[] = {
        {"structured", kStructured,
            "Prices\n\nFruit\tPrice\napple\t3\npear\t4\n\n\xE2\x80\xA2 ripe\n\xE2\x80\xA2 sweet\n1. wash\n2. eat\n"
            "  two  blanks\n\nafter an empty line\n\nThe end, in bold.\n"},
        {"empty", "<html><body></body></html>", ""},
    };
    for (const auto& c : kPages) {
        SCOPED_TRACE(c.name);
        std::string text = dir + "/" + c.name + ".txt";
        Run(c.name, c.html, {"--text", QString::fromStdString(text)}, "300x300");
        EXPECT_EQ(ReadAll(text), c.want);
    }
    // A paragraph wider than the view: a line per laid-out line, its words
    // kept.
    std::string text = dir + "/wrapped.txt";
    const std::string words = "one two three four five six seven eight nine ten eleven twelve";
    Run("wrapped", "<p>" + words + "</p>", {"--text", QString::fromStdString(text)}, "200x300");
    std::string wrapped = ReadAll(text);
    EXPECT_GE(std::count(wrapped.begin(), wrapped.end(), '\n'), 3) << wrapped;
    std::replace(wrapped.begin(), wrapped.end(), '\n', ' ');
    EXPECT_EQ(wrapped, words + " ");
}

TEST_F(PageToolsTest, CopiedTextOfADragAndOfTheWholePage)
{
    const char* const html = "<p>alpha beta gamma</p><p>delta epsilon</p>";
    const struct {
        const char* name;
        QStringList steps;
        const char* want;
    } kCopies[] = {
        // From the left of the first line past the end of the second, and
        // back; along the first line.
        {"drag", {"--drag", "0,5,300,28", "--key", "Ctrl+C"}, "alpha beta gamma\n\ndelta epsilon"},
        {"drag back", {"--drag", "300,28,0,5", "--key", "Ctrl+C"}, "alpha beta gamma\n\ndelta epsilon"},
        {"drag along a line", {"--drag", "-5,5,300,5", "--key", "Ctrl+C"}, "alpha beta gamma"},
        {"everything", {"--key", "Ctrl+A", "--key", "Ctrl+C"}, "alpha beta gamma\n\ndelta epsilon"},
        {"nothing selected", {"--key", "Ctrl+C"}, ""},
    };
    for (const auto& c : kCopies) {
        SCOPED_TRACE(c.name);
        std::string copy = dir + "/copy.txt";
        std::remove(copy.c_str());
        // The drags are document points of the built-in layout.
        QStringList args = c.steps;
        args << "--copy" << QString::fromStdString(copy) << "--pref" << "_useStyleSheets=false";
        Run("copied", html, args);
        EXPECT_EQ(ReadAll(copy), c.want);
    }
}

TEST_F(PageToolsTest, FindCountsMatchesAndScrollsTheCurrentOneIntoView)
{
    // Two matches far below the first screen, in other cases and accents.
    std::string html = Paragraphs("filler", 120) + "<p>the Needle here</p>" + Paragraphs("more", 40)
        + "<p>a n\xC3\xA9" "edle there</p>" + Paragraphs("tail", 40);
    std::string png = dir + "/find.png";
    std::string err = Run("find", html, {"--key", "Ctrl+F", "--key", "needle", "--key", "Return", "--key", "Return"});
    for (const char* line : {"Find \"needle\": 1 of 2\n", "Find \"needle\": 2 of 2\n"})
        EXPECT_NE(err.find(line), std::string::npos) << line;
    // The second Return went round to the first match.
    EXPECT_NE(err.rfind("Find \"needle\": 1 of 2\n"), err.find("Find \"needle\": 1 of 2\n"));
    // The match stood on is on the picture, in the current match's orange.
    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    auto orange = [](QRgb c) { return qRed(c) > 230 && qGreen(c) > 120 && qGreen(c) < 180 && qBlue(c) < 90; };
    EXPECT_GT(Count(image, orange), 50);
    // Matching case finds none.
    std::string none = Run("find", html, {"--key", "Ctrl+F", "--key", "Alt+C", "--key", "NEEDLE"});
    EXPECT_NE(none.find("Find \"NEEDLE\": 0 of 0\n"), std::string::npos) << none.substr(0, 3000);
}

TEST_F(PageToolsTest, PdfHoldsTheWordsInOrderOnAsManyPagesAsItNeeds)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed (Debian package poppler-utils)";
    // A short page: its words in order, its link a PDF link.
    Run("short", "<p>First words <a href=\"next.html\">to follow</a>, then the last ones.</p>",
        {"--pdf", Out("short.pdf")});
    std::string words = Poppler("pdftotext", {Out("short.pdf"), "-"});
    EXPECT_NE(words.find("First words to follow, then the last ones."), std::string::npos) << words;
    EXPECT_NE(ReadAll(dir + "/short.pdf").find("/URI (file://" + dir + "/next.html)"), std::string::npos);
    EXPECT_NE(Poppler("pdfinfo", {Out("short.pdf")}).find("Page size:       595 x 842 pts (A4)"),
        std::string::npos);

    // A long page: several pages, each paragraph once and in order, none
    // cut between two pages; a link on its last page still a link.
    Run("long", Paragraphs("paragraph", 300) + "<p><a href=\"last.html\">the last link</a></p>",
        {"--pdf", Out("long.pdf"), "--paper", "letter"});
    EXPECT_NE(ReadAll(dir + "/long.pdf").find("/URI (file://" + dir + "/last.html)"), std::string::npos);
    std::string info = Poppler("pdfinfo", {Out("long.pdf")});
    EXPECT_NE(info.find("Page size:       612 x 792 pts (letter)"), std::string::npos) << info;
    int pages = 0;
    std::sscanf(info.substr(info.find("Pages:") + 6).c_str(), "%d", &pages);
    EXPECT_GE(pages, 5);
    EXPECT_LE(pages, 12);
    std::string text = Poppler("pdftotext", {Out("long.pdf"), "-"});
    size_t at = 0;
    for (int i = 0; i < 300; i++) {
        std::string line = "paragraph " + std::to_string(i) + "\n";
        size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        EXPECT_EQ(text.find(line, found + 1), std::string::npos) << line << " twice";
        at = found + line.size();
    }
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), pages);
}

TEST_F(PageToolsTest, ZoomScalesTheLinesOfText)
{
    const char* const html = "<p>HHHH</p>";
    // The height of the text's dark rows.
    auto lineHeight = [&](const QStringList& keys) {
        QStringList args;
        for (const QString& k : keys)
            args << "--key" << k;
        Run("zoom", html, args);
        std::vector<int> rows = DarkRows(QImage(Out("zoom.png")), 3);
        return rows.empty() ? 0 : rows.back() - rows.front() + 1;
    };
    int actual = lineHeight({});
    ASSERT_GT(actual, 5);
    const struct {
        const char* name;
        QStringList keys;
        double factor;
    } kZooms[] = {
        {"twice", {"Ctrl++", "Ctrl++", "Ctrl++", "Ctrl++", "Ctrl++", "Ctrl++"}, 2.0},   // 110 ... 200 %
        {"to the largest", QStringList(12, "Ctrl++"), 3.0},
        {"smaller", {"Ctrl+-", "Ctrl+-", "Ctrl+-"}, 0.67},
        {"back to actual size", {"Ctrl++", "Ctrl++", "Ctrl+0"}, 1.0},
    };
    for (const auto& z : kZooms) {
        SCOPED_TRACE(z.name);
        int height = lineHeight(z.keys);
        EXPECT_NEAR(height, actual * z.factor, actual * z.factor * 0.2 + 1);
    }
}

}   // namespace
