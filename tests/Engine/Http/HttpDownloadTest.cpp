// A navigation's answer that is no page, read by the HTTP client through
// its download spool: written to the download folder as it arrives (never
// held in memory), judged from the head or, untyped, from its first bytes;
// pages, error answers and every fetch that is no navigation stay in
// memory; a download cut short leaves no file.
#include "Engine/Http/ConnectionMgr.h"
#include "Engine/Loading/DownloadList.h"
#include "Engine/Loading/DownloadSpool.h"
#include "Prefs/Model/Pref.h"
#include "tests/Engine/Http/HttpTestUtil.h"
#include "tests/Support/TestHttpServer.h"
#include "tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

namespace {

class HttpDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("velnor-http-download");
        ASSERT_FALSE(dir.empty());
        before = Pref::Default.DownloadDirectoryCopy();
        Pref::Default.SetDownloadDirectory(dir.c_str());
        ConnectionMgr::Default.CloseIdle();
    }
    void TearDown() override
    {
        Pref::Default.SetDownloadDirectory(before.c_str());
        RemoveTree(dir);
    }

    // Fetches location as a navigation does (with a spool) or as a page's
    // picture does (without).
    FetchResult Navigate(const std::string& location, bool navigation = true)
    {
        UrlQuery query;
        query.SetUrl(location.c_str());
        Url named(&query, nullptr, Url::NoLookup{});
        DownloadSpool spool(named.String(), named.File(), nullptr);
        DownloadSpool::Scope scope(navigation ? &spool : nullptr);
        return Fetch(location);
    }
    int FilesInFolder()
    {
        int n = 0;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                n += e->d_name[0] != '.';
            closedir(d);
        }
        return n;
    }

    std::string dir;
    std::string before;
};

}   // namespace

TEST_F(HttpDownloadTest, WhatIsNoPageGoesToTheDownloadFolderAsItArrives)
{
    const std::string binary = std::string("\x00\x01\x02\x03", 4) + std::string(3000, 'b');
    const std::string html = "<html><p>a page</p>";
    const struct {
        const char* name;
        TestHttpResponse answer;
        bool navigation;
        const char* file;   // "" when it stays in memory
        std::string bytes;
    } kCases[] = {
        {"octet-stream", TestHttpResponse::Length(binary, "application/octet-stream"), true, "file.bin", binary},
        {"an html attachment", TestHttpResponse::Length(html, "text/html", 200,
            "Content-Disposition: attachment; filename*=UTF-8''r%C3%A9sum%C3%A9.html\r\n"), true,
            "r\xC3\xA9sum\xC3\xA9.html", html},
        {"untyped binary, chunked", TestHttpResponse::Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
            "4\r\n" + binary.substr(0, 4) + "\r\n" + "bb8\r\n" + binary.substr(4) + "\r\n0\r\n\r\n",
            TestHttpResponse::After::KeepOpen), true, "file.bin", binary},
        {"untyped html", TestHttpResponse::Raw("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(html.size())
            + "\r\n\r\n" + html, TestHttpResponse::After::KeepOpen), true, "", html},
        {"a page", TestHttpResponse::Length(html), true, "", html},
        {"an error answer", TestHttpResponse::Length(binary, "application/octet-stream", 404), true, "", binary},
        {"no navigation", TestHttpResponse::Length(binary, "application/octet-stream"), false, "", binary},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestHttpServer server;
        server.Route("/file.bin", c.answer);
        FetchResult f = Navigate(server.Url("/file.bin"), c.navigation);
        ASSERT_EQ(f.rc, 0) << f.errors;
        ASSERT_TRUE(f.resource);
        if (c.file[0]) {
            ASSERT_NE(f.resource->downloadId, 0) << f.errors;
            EXPECT_EQ(f.resource->Data(), nullptr) << "nothing of it in memory";
            EXPECT_EQ(f.resource->size, int32_t(c.bytes.size()));
            DownloadEntry e;
            ASSERT_TRUE(DownloadList::Default.Find(f.resource->downloadId, &e));
            EXPECT_EQ(e.state, DownloadEntry::kSaved);
            EXPECT_EQ(e.path, dir + "/" + c.file);
            EXPECT_EQ(ReadTestFile(e.path), c.bytes);
            unlink(e.path.c_str());
        } else {
            EXPECT_EQ(f.resource->downloadId, 0);
            EXPECT_EQ(f.body, c.bytes);
            EXPECT_EQ(FilesInFolder(), 0);
        }
    }
}

TEST_F(HttpDownloadTest, ABigDownloadIsStreamedAndACutOneLeavesNoFile)
{
    // More than the memory cap lets through (made small here): only a
    // download can be whole.
    const int32_t cap = ConnectionMgr::MaxBodySize();
    ConnectionMgr::SetMaxBodySize(1024 * 1024);
    constexpr long size = 3 * 1024 * 1024;
    TestHttpServer server;
    server.SetHandler([](const TestHttpRequest& q) {
        if (q.target == "/big.iso") {
            TestHttpResponse r = TestHttpResponse::Raw("HTTP/1.1 200 OK\r\nContent-Type: application/x-iso9660-image\r\n"
                "Content-Length: " + std::to_string(size) + "\r\n\r\n" + std::string(size_t(size), 'i'));
            return r;
        }
        // Announces 1000 bytes, sends 400 and closes.
        return TestHttpResponse::Raw("HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: 1000\r\n\r\n"
            + std::string(400, 'z'));
    });
    FetchResult big = Navigate(server.Url("/big.iso"));
    ASSERT_TRUE(big.resource);
    DownloadEntry e;
    ASSERT_TRUE(DownloadList::Default.Find(big.resource->downloadId, &e));
    EXPECT_EQ(e.state, DownloadEntry::kSaved) << e.reason;
    EXPECT_EQ(e.received, size);
    EXPECT_EQ(e.expected, size);
    EXPECT_EQ(big.resource->Data(), nullptr);
    unlink(e.path.c_str());
    ConnectionMgr::SetMaxBodySize(cap);

    FetchResult cut = Navigate(server.Url("/cut.zip"));
    ASSERT_TRUE(cut.resource);
    ASSERT_TRUE(DownloadList::Default.Find(cut.resource->downloadId, &e));
    EXPECT_EQ(e.state, DownloadEntry::kFailed);
    EXPECT_EQ(e.reason, "the server sent fewer bytes than it announced");
    EXPECT_FALSE(cut.resource->complete);
    EXPECT_EQ(FilesInFolder(), 0) << "the part that came is removed";
}
