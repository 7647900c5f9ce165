/*
 * Checks attribute access through BNode, and get_mime_type, against real files. The fixture first
 * finds a folder where a user attribute can be set, stores it in dir for the test body, and
 * removes the tree afterwards; without such a folder its tests are skipped. Attributes are written
 * and read back through BNode, with one raw getxattr call to pin the name used on disk. The tests
 * on missing files need no folder and so stand outside the fixture.
 */
#include "Platform/Core/Node.h"

#include "tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// A folder whose file system keeps user attributes: a private one under
// /tmp when it does, else one in the build tree; empty when neither does.
std::string AttrFolder()
{
    // Both names are built before the loop, but the second folder is made only if the first fails.
    // The process id keeps test runs at the same time out of each other's folder.
    std::string candidates[] = {MakeTempDir("velnor-node"),
        std::string(VELNOR_BINARY_DIR) + "/velnor-node-test-" + std::to_string(getpid())};
    for (const std::string& dir : candidates) {
        // EEXIST is accepted because a candidate may already be there when its turn comes.
        if (dir.empty() || (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST))
            continue;
        std::string probe = dir + "/probe";
        std::ofstream(probe) << "x";
        // Only a real write shows whether user attributes work here, as support depends on the
        // file system and its mount.
        bool works = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
        unlink(probe.c_str());
        if (works)
            return dir;
        // A folder that fails the probe is removed here, since the caller never learns its name.
        RemoveTree(dir);
    }
    return std::string();
}

class NodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but TearDown still runs, so RemoveTree
        // is then called with an empty dir.
        dir = AttrFolder();
        if (dir.empty())
            GTEST_SKIP() << "no folder here keeps user extended attributes (ENOTSUP)";
    }
    void TearDown() override { RemoveTree(dir); }
    std::string dir;
};

}   // namespace

TEST_F(NodeTest, AttributesReadWriteListRemove)
{
    std::string path = WriteTestFile(dir, "bookmark", "");
    BNode node(path.c_str());
    ASSERT_EQ(node.InitCheck(), B_OK);
    const char url[] = "http://example.com/";
    // The sizes include the closing NUL: 19 characters and the NUL make 20 bytes for the URL, 7
    // and 1 make 8 for the title.
    EXPECT_EQ(node.WriteAttr("META:url", B_STRING_TYPE, 0, url, sizeof url), ssize_t(sizeof url));
    EXPECT_EQ(node.WriteAttr("META:title", B_STRING_TYPE, 0, "Example", 8), 8);

    char buffer[256] = {};
    EXPECT_EQ(node.ReadAttr("META:url", B_STRING_TYPE, 0, buffer, 255), ssize_t(sizeof url));
    EXPECT_STREQ(buffer, url);
    // The attribute lives under the "user." prefix on this system.
    char raw[64] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.META:url", raw, sizeof raw), ssize_t(sizeof url));

    // The stored value is 20 bytes long. At offset 18 only "/" and the NUL remain, so asking for
    // 10 gives 2; offset 100 is past the end and gives 0, not an error.
    struct Row {
        off_t offset;
        size_t length;
        ssize_t expect;
        const char* text;
    } rows[] = {
        {7, 7, 7, "example"}, {0, 4, 4, "http"}, {18, 10, 2, "/"}, {100, 10, 0, ""},
        {-1, 10, B_BAD_VALUE, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.offset);
        // A partial read brings no NUL of its own. Without the clearing, "http" read over
        // "example" would compare as "httpple".
        std::memset(buffer, 0, sizeof buffer);
        EXPECT_EQ(node.ReadAttr("META:url", B_STRING_TYPE, row.offset, buffer, row.length), row.expect);
        EXPECT_STREQ(buffer, row.text);
    }
    EXPECT_EQ(node.ReadAttr("META:none", B_STRING_TYPE, 0, buffer, 10), B_ENTRY_NOT_FOUND);

    // A write at an offset patches; a write at 0 replaces.
    EXPECT_EQ(node.WriteAttr("META:title", B_STRING_TYPE, 2, "AMP", 3), 3);
    std::memset(buffer, 0, sizeof buffer);
    // Offset 2 replaces "amp" and leaves the other bytes alone, so the length is still 8.
    EXPECT_EQ(node.ReadAttr("META:title", B_STRING_TYPE, 0, buffer, 255), 8);
    EXPECT_STREQ(buffer, "ExAMPle");
    EXPECT_EQ(node.WriteAttr("META:title", B_STRING_TYPE, 0, "Hi", 3), 3);
    // A length of 3 shows that the old tail was dropped, which comparing the text up to its NUL
    // would not.
    EXPECT_EQ(node.ReadAttr("META:title", B_STRING_TYPE, 0, buffer, 255), 3);

    std::vector<std::string> names;
    ASSERT_EQ(node.GetAttrNames(&names), B_OK);
    ASSERT_EQ(names.size(), 2u);
    // The names come back without the "user." prefix, and their order is left open.
    EXPECT_NE(std::find(names.begin(), names.end(), "META:url"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "META:title"), names.end());
    EXPECT_EQ(node.RemoveAttr("META:title"), B_OK);
    EXPECT_EQ(node.RemoveAttr("META:title"), B_ENTRY_NOT_FOUND);
    ASSERT_EQ(node.GetAttrNames(&names), B_OK);
    // The vector still held two names before this call, so the list is replaced, not appended to.
    EXPECT_EQ(names, std::vector<std::string> {"META:url"});
}

TEST_F(NodeTest, MimeTypeFromAttributeOrContent)
{
    // The file is empty and its name has no extension, so its type can come only from the
    // attribute.
    std::string bookmark = WriteTestFile(dir, "site", "");
    BNode node(bookmark.c_str());
    const char type[] = "application/x-vnd.Be-bookmark";
    ASSERT_EQ(node.WriteAttr("BEOS:TYPE", B_MIME_STRING_TYPE, 0, type, sizeof type), ssize_t(sizeof type));
    std::string html = WriteTestFile(dir, "page.html", "<html><body>hi</body></html>\n");
    // The length is given because the data holds NUL bytes. With no extension in the name, the
    // type must come from the content.
    std::string png = WriteTestFile(dir, "noext", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));

    struct Row {
        std::string path;
        const char* expect;
    } rows[] = {
        {bookmark, "application/x-vnd.Be-bookmark"},
        {html, "text/html"},
        {png, "image/png"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        char found[256];
        ASSERT_EQ(get_mime_type(row.path.c_str(), found, sizeof found), B_OK);
        EXPECT_STREQ(found, row.expect);
    }
    // Eleven letters and the NUL fill the 12 bytes: a type that is too long is cut, ended properly
    // and still reported as B_OK.
    char small[12];
    ASSERT_EQ(get_mime_type(bookmark.c_str(), small, sizeof small), B_OK);
    EXPECT_STREQ(small, "application");
}

TEST(NodeBasicTest, MissingFiles)
{
    BNode node("/nonexistent/velnor/file");
    EXPECT_EQ(node.InitCheck(), B_ENTRY_NOT_FOUND);
    char buffer[8];
    EXPECT_LT(node.ReadAttr("META:url", B_STRING_TYPE, 0, buffer, sizeof buffer), 0);
    // The old entry shows that a failed call also empties the list.
    std::vector<std::string> names {"stale"};
    EXPECT_NE(node.GetAttrNames(&names), B_OK);
    EXPECT_TRUE(names.empty());
    char type[64];
    EXPECT_EQ(get_mime_type("/nonexistent/velnor/file", type, sizeof type), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(get_mime_type(nullptr, type, sizeof type), B_BAD_VALUE);
}
