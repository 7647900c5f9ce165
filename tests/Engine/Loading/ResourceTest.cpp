/*
 * Exercises resources that read a named file, a cache file or bytes held in memory. Each must be
 * opened before it is read, by character or by block, and opening again starts from the first
 * byte. Memory resources are also saved to disk, including attempts that have to fail. Tests that
 * touch files share a fixture with a temporary folder, and several compare the exact diagnostics,
 * captured from standard output or standard error. The last test covers the reference count that
 * decides when a resource is deleted.
 */
#include "Engine/Loading/Resource.h"

#include "Platform/Core/DataIO.h"
#include "tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A memory stream that records the size of every read that returned data.
class RecordingIO : public BMallocIO {
public:
    // Notes the size after the base class has read. The final read that returns 0 is left out, so
    // the list holds just the blocks that carried data.
    ssize_t Read(void* buffer, size_t size) override
    {
        ssize_t n = BMallocIO::Read(buffer, size);
        if (n > 0)
            reads.push_back(n);
        return n;
    }
    std::vector<ssize_t> reads;
};

class ResourceTest : public testing::Test {
protected:
    void SetUp() override { dir = MakeTempDir("velnor-resource"); }
    void TearDown() override
    {
        RemoveTree(dir);
    }
    std::string dir;
};

}   // namespace

TEST(ResourceInfoTest, Defaults)
{
    // Taken before the resource is built, so the comparison with its date holds even if the clock
    // ticks in between.
    time_t before = time(nullptr);
    MemoryResource r;
    EXPECT_EQ(r.mimeType, nullptr);
    EXPECT_EQ(r.size, 0);
    EXPECT_GE(r.date, before);
    EXPECT_EQ(r.expires, 0);
    EXPECT_EQ(r.lastModified, 0);
    EXPECT_EQ(r.location, nullptr);
    EXPECT_TRUE(r.ok);
    r.SetMimeType("text/html");
    r.SetLocation("http://elsewhere/");
    // Replaces the first type and must leave the location alone; a null location further down
    // clears it again.
    r.SetMimeType("text/plain");
    EXPECT_STREQ(r.mimeType, "text/plain");
    EXPECT_STREQ(r.location, "http://elsewhere/");
    r.SetLocation(nullptr);
    EXPECT_EQ(r.location, nullptr);
}

TEST(FileNameTest, Decoding)
{
    // In these paths every '%' gives one "decode name" line, whether or not two hex digits follow:
    // "100%.html" gives one and keeps its '%'. A literal '#' cuts the name, but one decoded from
    // %23 stays, so "/tmp/x%23y#z" becomes "/tmp/x#y". Names that decode to a NUL byte or a line
    // feed are refused.
    const struct {
        const char* path;
        const char* name;   // null: refused
        int decodeLines;
    } kCases[] = {
        {"/tmp/two%20words.html", "/tmp/two words.html", 1},
        {"/tmp/page.html#section", "/tmp/page.html", 0},
        {"/tmp/a%2Eb%2ec", "/tmp/a.b.c", 2},
        {"/tmp/100%.html", "/tmp/100%.html", 1},
        {"/tmp/end%4", "/tmp/end%4", 1},
        {"/tmp/x%23y#z", "/tmp/x#y", 1},
        {"/etc/passwd%00.html", nullptr, 1},
        {"/tmp/a%0Ab", nullptr, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        testing::internal::CaptureStderr();
        FileResource r(c.path);
        std::string err = testing::internal::GetCapturedStderr();
        size_t lines = 0;
        for (size_t at = err.find("decode name\n"); at != std::string::npos; at = err.find("decode name\n", at + 1))
            lines++;
        EXPECT_EQ(lines, size_t(c.decodeLines));
        if (c.name) {
            EXPECT_STREQ(r.CachedFile(), c.name);
        } else {
            // A refused name leaves no path at all, which differs from a file that is merely
            // missing: that one keeps its name.
            EXPECT_EQ(r.CachedFile(), nullptr);
            EXPECT_EQ(r.size, 0);
            EXPECT_FALSE(r.Open());
        }
    }
    std::string tooLong = "/" + std::string(5000, 'a');
    testing::internal::CaptureStderr();
    FileResource r(tooLong.c_str());
    testing::internal::GetCapturedStderr();
    // A name of 5001 bytes is refused as a whole, not cut to a shorter path that might name
    // another file.
    EXPECT_EQ(r.CachedFile(), nullptr);
    EXPECT_FALSE(r.nameFits);
}

TEST_F(ResourceTest, ReadsARegularFile)
{
    std::string path = dir + "/page one.html";
    WriteTestFile(path, "<p>hello");
    std::string encoded = dir + "/page%20one.html";
    FileResource r(encoded.c_str());
    // The size is known from construction, before the file is opened.
    EXPECT_EQ(r.size, 8);
    EXPECT_TRUE(r.closed);
    // A file resource has no memory stream to offer; saving one fails below with "no data".
    EXPECT_EQ(r.Data(), nullptr);
    ASSERT_TRUE(r.Open());
    EXPECT_FALSE(r.closed);
    EXPECT_EQ(r.nextchar(), '<');
    char buffer[16] = {};
    // One character is already taken, so 7 of the 8 remain although 16 are asked for. The zeroed
    // buffer supplies the terminator.
    EXPECT_EQ(r.ReadChar(buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "p>hello");
    // At the end the two readers differ: nextchar gives -1 and ReadChar gives 0.
    EXPECT_EQ(r.nextchar(), -1);
    EXPECT_EQ(r.ReadChar(buffer, sizeof buffer), 0);
    ASSERT_TRUE(r.Open());   // each Open starts again
    EXPECT_EQ(r.nextchar(), '<');
    r.Close();
    EXPECT_TRUE(r.closed);
    EXPECT_EQ(r.nextchar(), -1);
}

TEST_F(ResourceTest, OnlyRegularFilesAreRead)
{
    // Nobody opens the other end of this FIFO, so an ordinary blocking open for reading would hang
    // here. /dev/zero would instead supply bytes without end.
    std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const char* kPaths[] = {fifo.c_str(), "/dev/zero", dir.c_str(), "/no/such/file"};
    for (const char* path : kPaths) {
        SCOPED_TRACE(path);
        FileResource r(path);
        EXPECT_EQ(r.size, 0);
        EXPECT_STREQ(r.CachedFile(), path);   // the name stays
        // This message goes to standard output, unlike the save errors, which go to standard
        // error.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(r.Open());               // and returns at once
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "could not open file " + std::string(path) + "\n");
        EXPECT_EQ(r.nextchar(), -1);
    }
}

TEST_F(ResourceTest, CacheResourceReadsItsCacheFile)
{
    std::string full = dir + "/cache0001";
    WriteTestFile(full, "cached");
    CacheResource r("cache0001", full.c_str());
    r.size = 6;
    EXPECT_STREQ(r.CachedFile(), full.c_str());
    ASSERT_TRUE(r.Open());
    char buffer[8] = {};
    EXPECT_EQ(r.ReadChar(buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "cached");
}

TEST(MemoryResourceTest, OpenRewindsAndWarnsWithoutData)
{
    MemoryResource empty;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(empty.Open());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning : no data when openning MemoryResource\n");
    EXPECT_EQ(empty.nextchar(), -1);

    MemoryResource r;
    auto* io = new BMallocIO;
    io->Write("ab", 2);
    // The resource takes over the stream, so the test does not delete it. Writing left the
    // position at 2, and Open has to rewind before 'a' can be read.
    r.SetData(io);
    EXPECT_EQ(r.Data(), io);
    EXPECT_EQ(r.CachedFile(), nullptr);
    ASSERT_TRUE(r.Open());
    EXPECT_EQ(r.nextchar(), 'a');
    EXPECT_EQ(r.nextchar(), 'b');
    EXPECT_EQ(r.nextchar(), -1);
    ASSERT_TRUE(r.Open());
    char buffer[4] = {};
    EXPECT_EQ(r.ReadChar(buffer, sizeof buffer), 2);
    EXPECT_STREQ(buffer, "ab");
}

TEST_F(ResourceTest, SaveToFileWritesBlocksOf1024)
{
    std::string bytes;
    // The pattern repeats every 26 bytes and 1024 is no multiple of 26, so a block written twice
    // or out of order would change the contents.
    for (int i = 0; i < 2500; i++)
        bytes.push_back(char('a' + i % 26));
    MemoryResource r;
    auto* io = new RecordingIO;
    io->Write(bytes.data(), bytes.size());
    r.SetData(io);
    std::string path = dir + "/saved";
    ASSERT_TRUE(r.SaveToFile(path.c_str()));
    // 2500 bytes make two full blocks and a rest of 452.
    EXPECT_EQ(io->reads, (std::vector<ssize_t>{1024, 1024, 452}));
    EXPECT_EQ(io->Position(), 2500);
    EXPECT_EQ(ReadTestFile(path), bytes);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Saving again truncates.
    io->SetSize(10);
    // The first save left the stream at its end, so this one has to start again at 0 to find the
    // ten bytes. Without truncation the file would keep 2490 old bytes after them.
    ASSERT_TRUE(r.SaveToFile(path.c_str()));
    EXPECT_EQ(ReadTestFile(path), bytes.substr(0, 10));
}

TEST_F(ResourceTest, SaveToFileFailures)
{
    std::string path = dir + "/never";
    WriteTestFile(dir + "/plain", "x");
    FileResource file((dir + "/plain").c_str());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(file.SaveToFile(path.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not save ressource : no data\n");
    EXPECT_NE(access(path.c_str(), F_OK), 0);

    MemoryResource r;
    // An empty stream still counts as data, so this save gets as far as opening the file and fails
    // on the missing folder.
    r.SetData(new BMallocIO);
    std::string bad = dir + "/no/such/folder/file";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(r.SaveToFile(bad.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "Could not save ressource into file " + bad + ", No such file or directory(2)\n");

    auto* io = new BMallocIO;
    io->Write("data", 4);
    r.SetData(io);
    // Only regular files are written: never a device, never through a link.
    std::string link = dir + "/link";
    // The link points to a name that does not exist. Following it would create that file, which
    // the check after the loop rules out.
    ASSERT_EQ(symlink((dir + "/target").c_str(), link.c_str()), 0);
    for (const std::string& target : {std::string("/dev/full"), link}) {
        SCOPED_TRACE(target);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(r.SaveToFile(target.c_str()));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not save ressource into file"), std::string::npos);
    }
    EXPECT_NE(access((dir + "/target").c_str(), F_OK), 0);

    // A write that fails part-way (here the file size limit, standing in
    // for a full disk; it also bounds the captured standard error) is not
    // success.
    auto* big = new BMallocIO;
    big->Write(std::string(4096, 'x').data(), 4096);
    r.SetData(big);
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered: an unprivileged process could not raise the hard limit again
    // afterwards.
    small.rlim_cur = 256;
    // By default this signal ends the process. Ignored, it lets the write past 256 bytes fail with
    // an error that SaveToFile can report.
    auto previous = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    bool saved2 = r.SaveToFile((dir + "/big").c_str());
    // Limit and signal handler are put back before the checks, so a failure there cannot leave
    // later tests restricted.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved2);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("File too large(27)"), std::string::npos) << err;
}

TEST(ResourceRefTest, LastReleaseDeletes)
{
    auto* r = new MemoryResource;
    r->Acquire();
    r->Acquire();
    // A new resource starts with no references, so two Acquire calls give 2 and two Release calls
    // are needed to delete it. The pointer must not be used after the second.
    EXPECT_EQ(r->References(), 2);
    r->Release();
    EXPECT_EQ(r->References(), 1);
    r->Release();   // deleted here (ASan checks for a leak otherwise)
}
