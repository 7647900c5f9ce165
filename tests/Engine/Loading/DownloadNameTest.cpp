// The names downloads are saved under: what Content-Disposition says (RFC
// 6266, with RFC 8187's filename*), else the URL's last segment, made safe
// whatever a server writes; and the download files themselves.
#include "Engine/Loading/ContentDisposition.h"
#include "Engine/Loading/DownloadFile.h"
#include "Engine/Loading/DownloadList.h"
#include "Engine/Loading/DownloadName.h"
#include "Prefs/Model/Pref.h"
#include "tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Only inline keeps an answer from being an attachment here; the unknown type foobar counts as
// one. A header without a type gives nothing, not even the filename it holds.
TEST(DownloadNameTest, ContentDispositionForms)
{
    const struct {
        const char* value;
        bool valid;
        bool attachment;
        // The name as UTF-8, whatever charset it came in: %A3 in iso-8859-1 is the pound sign,
        // expected as the two bytes C2 A3. Empty when no name could be read, as for "bad%zz",
        // where one broken escape spoils the whole filename* but the header stays valid.
        const char* filename;
    } kCases[] = {
        {"attachment", true, true, ""},
        {"ATTACHMENT; FILENAME=report.pdf", true, true, "report.pdf"},
        {"attachment; filename=\"with space.pdf\"", true, true, "with space.pdf"},
        {"attachment; filename=\"quo\\\"te.txt\"", true, true, "quo\"te.txt"},
        {"inline; filename=shown.html", true, false, "shown.html"},
        {"foobar; filename=x.bin", true, true, "x.bin"},
        {"attachment;filename=a.txt;filename=b.txt", true, true, "a.txt"},
        // filename* wins, whichever comes first; its charset is UTF-8 or
        // ISO-8859-1, with or without a language.
        {"attachment; filename*=UTF-8''%e2%82%ac%20rates.txt", true, true, "\xE2\x82\xAC rates.txt"},
        {"attachment; filename=\"EURO rates.txt\"; filename*=utf-8'en'%E2%82%AC%20rates.txt", true, true,
            "\xE2\x82\xAC rates.txt"},
        {"attachment; filename*=UTF-8''%E2%82%AC.txt; filename=plain.txt", true, true, "\xE2\x82\xAC.txt"},
        {"attachment; filename*=iso-8859-1'en'%A3%20rates", true, true, "\xC2\xA3 rates"},
        // A filename* that cannot be read leaves filename.
        {"attachment; filename*=koi8-r''%E1; filename=fallback.txt", true, true, "fallback.txt"},
        {"attachment; filename*=UTF-8''%FF%FE; filename=fallback.txt", true, true, "fallback.txt"},
        {"attachment; filename*=UTF-8''bad%zz", true, true, ""},
        // Bytes that are not UTF-8 read as ISO-8859-1.
        {"attachment; filename=\"caf\xE9.txt\"", true, true, "caf\xC3\xA9.txt"},
        // No type: no header at all.
        {"filename=a.pdf", false, false, ""},
        {"", false, false, ""},
        {"; filename=a.pdf", false, false, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value);
        ContentDisposition d = ContentDisposition::Parse(c.value);
        EXPECT_EQ(d.valid, c.valid);
        EXPECT_EQ(d.attachment, c.attachment);
        EXPECT_EQ(d.filename, c.filename);
    }
}

// The header's name is taken first and the path serves only when that is empty. From
// "/files/a%20b.zip?session=1#top" the query and fragment go, the last segment is kept and its
// escapes are decoded.
TEST(DownloadNameTest, HostileNamesAreMadeSafe)
{
    const struct {
        // A std::string with its length given, as one case has a zero byte in the middle that
        // would end a C string.
        std::string header;
        const char* path;
        // What is left after cleaning. Directories must be cut after the escapes are decoded:
        // "%2e%2e%2fpasswd" has no slash until then, and becomes "../passwd", then "passwd". When
        // nothing usable is left, as with "..", the name is "download".
        const char* name;
    } kCases[] = {
        {"report.pdf", "/ignored", "report.pdf"},
        {"", "/files/a%20b.zip?session=1#top", "a b.zip"},
        {"", "/", "download"},
        {"", "", "download"},
        // A name, never a path.
        {"../../.ssh/authorized_keys", "/", "authorized_keys"},
        {"..\\..\\Windows\\evil.exe", "/", "evil.exe"},
        {"", "/a/%2e%2e%2fpasswd", "passwd"},
        {"/etc/passwd", "/", "passwd"},
        // No hidden file, no dots or blanks at the edges.
        {".bashrc", "/", "bashrc"},
        {" . .profile ", "/", "profile"},
        {"..", "/", "download"},
        {"name.", "/", "name"},
        // Control bytes become "_"; what turns text around goes.
        {std::string("a\nb\r\tc\x7f.txt"), "/", "a_b__c_.txt"},
        {std::string("nul\0.txt", 8), "/", "nul_.txt"},
        {"invoice\xE2\x80\xAE" "fdp.exe", "/", "invoicefdp.exe"},
        {"zero\xE2\x80\x8Bwidth.txt", "/", "zerowidth.txt"},
        {"c1\xC2\x85.txt", "/", "c1_.txt"},
        {"bad\xFF\xFEutf8.txt", "/", "bad__utf8.txt"},
        {"caf\xC3\xA9.txt", "/", "caf\xC3\xA9.txt"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.header + " / " + c.path);
        // Replacement goes by character where the bytes are UTF-8 and by byte where they are not:
        // the two bytes C2 85 are one control character and give one "_", while the stray FF and
        // FE give one each.
        EXPECT_EQ(DownloadName::Choose(c.header, c.path), c.name);
    }

    // Long names are cut in the stem, at a character's edge, the extension kept.
    std::string longName;
    // 400 bytes in 200 characters, so a cut made by counting bytes could fall inside one of them.
    for (int i = 0; i < 200; i++)
        longName += "\xC3\xA9";
    std::string safe = DownloadName::Safe(longName + ".tar.gz");
    EXPECT_LE(safe.size(), DownloadName::kMaxBytes);
    EXPECT_EQ(safe.substr(safe.size() - 7), ".tar.gz");
    // Each character left takes two bytes and ".tar.gz" takes seven, so whole characters always
    // make an odd total. Half a character left at the cut would make it even.
    EXPECT_EQ(safe.size() % 2, 1u) << "whole two-byte characters, then the extension";

    // The number goes before the extension, with ".tar.gz" taken as one extension, and at the end
    // when the name has none.
    EXPECT_EQ(DownloadName::Numbered("a.txt", 1), "a (1).txt");
    EXPECT_EQ(DownloadName::Numbered("archive.tar.gz", 2), "archive (2).tar.gz");
    EXPECT_EQ(DownloadName::Numbered("README", 3), "README (3)");
}

TEST(DownloadNameTest, FilesAreNewPrivateAndNumberedAndACutOneIsRemoved)
{
    std::string dir = MakeTempDir("velnor-downloads");
    // Checked before any path is built from it: with an empty dir the folder below would be
    // "/made/Downloads", at the root of the file system.
    ASSERT_FALSE(dir.empty());
    ScopedRemove cleanup{dir};
    // Neither of these two levels exists yet, so opening the first download has to make both.
    std::string folder = dir + "/made/Downloads";
    // The preference is shared by the whole program, so its value is copied here and put back at
    // the end of the test.
    const std::string before = Pref::Default.DownloadDirectoryCopy();
    Pref::Default.SetDownloadDirectory(folder.c_str());

    // Takes one download through its whole life, Open, Write, Finish, and returns its entry as the
    // list has it afterwards. The checks inside are EXPECT and not ASSERT, because an ASSERT
    // returns without a value and cannot stand in a function that returns one.
    auto save = [](const char* name, const std::string& bytes, bool whole) {
        DownloadFile file(nullptr);
        std::string why;
        EXPECT_TRUE(file.Open("http://example.test/x", "/x", name, int64_t(bytes.size()), &why)) << why;
        EXPECT_TRUE(file.Write(bytes.data(), bytes.size()));
        file.Finish(whole, "the server stopped");
        DownloadEntry e;
        EXPECT_TRUE(DownloadList::Default.Find(file.Id(), &e));
        return e;
    };
    DownloadEntry first = save("a.txt", "one", true);
    EXPECT_EQ(first.path, folder + "/a.txt");
    EXPECT_EQ(first.state, DownloadEntry::kSaved);
    EXPECT_EQ(first.received, 3);
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0) << "the folder is made";
    // The mask drops the file type bits of st_mode and leaves the permissions: the folder is open
    // to its owner alone, and so is the file below.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(first.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A name that exists, or a link standing there, is never written over.
    ASSERT_EQ(symlink((dir + "/target").c_str(), (folder + "/b.txt").c_str()), 0);
    EXPECT_EQ(save("a.txt", "two", true).path, folder + "/a (1).txt");
    // The link points to a target that does not exist. A test for existence that follows links
    // would take b.txt for free, and opening it would then create the target outside the folder.
    EXPECT_EQ(save("b.txt", "three", true).path, folder + "/b (1).txt");
    EXPECT_NE(access((dir + "/target").c_str(), F_OK), 0) << "nothing was made through the link";
    EXPECT_EQ(ReadTestFile(folder + "/a.txt"), "one");
    EXPECT_EQ(ReadTestFile(folder + "/a (1).txt"), "two");

    // All four bytes are written as announced; it is the false given to Finish that makes this a
    // failure. The entry stays in the list with the reason, and its path still tells where the
    // file stood.
    DownloadEntry cut = save("c.txt", "part", false);
    EXPECT_EQ(cut.state, DownloadEntry::kFailed);
    EXPECT_EQ(cut.reason, "the server stopped");
    EXPECT_NE(access(cut.path.c_str(), F_OK), 0) << "a download cut short is removed";
    Pref::Default.SetDownloadDirectory(before.c_str());
}
