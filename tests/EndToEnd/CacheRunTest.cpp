// The disk cache through the real binary: runs that share one settings
// folder against a loopback server, and what the cache folder holds after
// each.
#include "tests/EndToEnd/RenderFixture.h"
#include "tests/Support/TestHttpServer.h"

#include <QDir>

#include <string>

namespace {

class CacheRunTest : public RenderTest {
protected:
    QStringList Render(const std::string& url, const QStringList& extra = {})
    {
        QStringList args = {"--render", QString::fromStdString(dir + "/out.png"), "--size", "300x200"};
        return args + extra + QStringList{QString::fromStdString(url)};
    }
    std::string CacheFolder() const { return config + "/Velnor/NetCache/"; }
    std::string Log() const { return ReadTestFile(CacheFolder() + "CacheLog"); }

    static size_t Occurrences(const std::string& text, const std::string& word)
    {
        size_t n = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            n++;
        return n;
    }
};

}   // namespace

TEST_F(CacheRunTest, AFloodOfJunkInTheLogIsOneLine)
{
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(CacheFolder())));
    std::string junk;
    for (int i = 0; i < 20000; i++)
        junk += "junk line " + std::to_string(i) + "\n";
    WriteTestFile(CacheFolder() + "CacheLog", junk);
    ProcessRun r = Velnor(Render(Page("page.html", "<p>page</p>")));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
    // Read once at start, said once; the exit write reads it again silently.
    EXPECT_EQ(Occurrences(r.err, "CacheLog"), 1u) << r.err.substr(0, 2000);
    EXPECT_NE(r.err.find("CacheLog: 20000 lines skipped, the first (line 1): missing fields\n"), std::string::npos)
        << r.err.substr(0, 2000);
}
