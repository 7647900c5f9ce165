/*
 * Checks the helpers that open state files and read them line by line, using a new temporary
 * folder for each test. Reading must accept regular files, also through a link, and turn down
 * everything else without hanging. Writing is stricter and refuses links as well, so that a link
 * can't redirect the data. The last test follows one stream through ReadStateLine with its length
 * limit and its two flags.
 */
#include "Platform/Core/StateFile.h"

#include "tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class StateFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("velnor-state");
        // A failed assertion in SetUp keeps the test body from running, so no test works with an
        // empty dir.
        ASSERT_FALSE(dir.empty());
        cleanup.path = dir;
    }
    std::string dir;
    ScopedRemove cleanup;
};

}   // namespace

TEST_F(StateFileTest, ReadsTakeRegularFilesOnlyAndNeverBlock)
{
    std::string file = WriteTestFile(dir, "file", "data\n");
    std::string fifo = dir + "/fifo";
    // A plain open of a FIFO for reading waits until a writer appears. None ever does here, so a
    // blocking open would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string link = dir + "/link";
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    const struct {
        const char* name;
        std::string path;
        bool opens;
    } kCases[] = {
        {"regular file", file, true},
        {"link to a regular file", link, true},
        {"FIFO without a writer", fifo, false},
        {"folder", dir, false},
        {"device", "/dev/zero", false},
        {"missing", dir + "/missing", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FILE* f = OpenRegularStream(c.path.c_str());
        EXPECT_EQ(f != nullptr, c.opens);
        if (f)
            std::fclose(f);
    }
}

TEST_F(StateFileTest, WritesArePrivateAndNeverFollowALink)
{
    std::string made = dir + "/made";
    int fd = OpenPrivateForWrite(made.c_str(), O_TRUNC);
    ASSERT_GE(fd, 0);
    close(fd);
    struct stat st;
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    // The mask leaves out the file type bits. Only the owner may read and write, so group and
    // others get nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::string target = WriteTestFile(dir, "target", "precious");
    std::string link = dir + "/link";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    std::string dangling = dir + "/dangling";
    ASSERT_EQ(symlink((dir + "/nowhere").c_str(), dangling.c_str()), 0);
    std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // In append mode a followed link would add to target or create nowhere, so the two checks
    // after the loop look at the far ends of the links as well as at the returned stream.
    for (const std::string& path : {link, dangling, fifo, dir}) {
        SCOPED_TRACE(path);
        FILE* f = OpenPrivateStream(path.c_str(), O_APPEND, "a");
        EXPECT_EQ(f, nullptr);
        if (f)
            std::fclose(f);
    }
    EXPECT_EQ(ReadTestFile(target), "precious");
    EXPECT_NE(access((dir + "/nowhere").c_str(), F_OK), 0);
}

TEST_F(StateFileTest, LinesAreCutAtTheLimitAndFlaggedForNulBytes)
{
    // The third piece needs its length because of the NUL inside it. The last line has no newline
    // and must still be returned.
    std::string text = std::string("short\n") + "toolong\n" + std::string("n\0l\n", 4) + "last";
    std::string path = WriteTestFile(dir, "lines", text);
    FILE* f = OpenRegularStream(path.c_str());
    ASSERT_NE(f, nullptr);
    const struct {
        const char* line;
        bool cut;
        // With a limit of 5, "short" just fits and isn't flagged. "toolong" is cut to "toolo", and
        // its "ng" is thrown away, since the next read must start at the following line.
        bool nul;
    } kWant[] = {{"short", false, false}, {"toolo", true, false}, {"n", false, true}, {"last", false, false}};
    std::string line;
    bool cut, nul;
    for (const auto& want : kWant) {
        SCOPED_TRACE(want.line);
        ASSERT_TRUE(ReadStateLine(f, &line, 5, &cut, &nul));
        // The expected text ends at its first NUL, so the line is compared only that far. Without
        // a NUL, find gives npos and the whole line is taken.
        EXPECT_EQ(line.substr(0, line.find('\0')), want.line);
        EXPECT_EQ(cut, want.cut);
        EXPECT_EQ(nul, want.nul);
    }
    // The end of the file is reported by a false return, after the unfinished last line was
    // delivered.
    EXPECT_FALSE(ReadStateLine(f, &line, 5, &cut, &nul));
    std::fclose(f);
}
