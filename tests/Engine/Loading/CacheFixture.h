#pragma once

// A private settings root for one cache test: $XDG_CONFIG_HOME points at a
// new temporary folder, the cache location preference at its
// "Velnor/NetCache/" folder, and the trace mask is restored afterwards.

#include "Engine/Base/Trace.h"
#include "Engine/Loading/Cache.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/ResourceGetter.h"
#include "Engine/Loading/Url.h"
#include "Platform/Core/DataIO.h"
#include "Platform/Core/Path.h"
#include "Prefs/Model/Pref.h"
#include "tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

class CacheFixture : public testing::Test {
protected:
    void SetUp() override
    {
        oldTrace = enableTrace.load();
        oldLocation = Pref::Default.CacheLocationCopy();
        root = std::make_unique<PrivateConfigRoot>("velnor-cache");
        dir = root->Path();
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown(), so
        // the old values have to be saved above this line.
        ASSERT_FALSE(dir.empty());
        folder = dir + "/Velnor/NetCache/";
        Pref::Default.SetCacheLocation(folder.c_str());
        create_directory(folder.c_str(), 0777);
    }
    void TearDown() override
    {
        // A started cache writes its files and log on Shutdown(), so the location preference and
        // the folder must still be in place.
        Cache::cache.Shutdown();
        Pref::Default.SetCacheLocation(oldLocation.c_str());
        enableTrace.store(oldTrace);
        root.reset();
    }

    std::string LogFile() const { return folder + "CacheLog"; }

    static void WriteFile(const std::string& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool Exists(const std::string& path)
    {
        struct stat st;
        // lstat looks at the link itself, so a dangling symbolic link counts as existing.
        return lstat(path.c_str(), &st) == 0;
    }
    // The log's lines, each cut into its words.
    std::vector<std::vector<std::string>> LogLines() const
    {
        std::vector<std::vector<std::string>> lines;
        std::istringstream in(ReadFile(LogFile()));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::vector<std::string> w;
            std::string word;
            while (words >> word)
                w.push_back(word);
            // A blank line is kept as an empty list, so the result has one entry for each line of
            // the log.
            lines.push_back(w);
        }
        return lines;
    }

    // What the cache holds for location, fresh, without fetching or
    // checking it with the server (Url::GetIfAvail); null when nothing.
    static Resource* Held(const char* location)
    {
        UrlQuery query;
        query.SetUrl(location);
        Url url(&query, nullptr, Url::NoLookup{});
        return url.GetIfAvail();   // the cache keeps its own reference
    }

    // A memory resource as the HTTP client makes it.
    static MemoryResource* Memory(const std::string& data, const char* type, bool ok = true,
        const char* location = nullptr)
    {
        auto* r = new MemoryResource;
        auto* io = new BMallocIO;
        io->Write(data.data(), data.size());
        r->SetData(io);
        r->size = int32_t(data.size());
        r->SetContentType(type);
        r->ok = ok;
        r->SetLocation(location);
        return r;
    }

    std::unique_ptr<PrivateConfigRoot> root;
    std::string dir;
    std::string folder;
    std::string oldLocation;
    uint32_t oldTrace = 0;
};

// A looper that counts the 'ULDD' notices it receives.
class NoticeCounter : public BLooper {
public:
    explicit NoticeCounter(int32 capacity = 1000) : BLooper("notice counter", 10, capacity) {}
    // Quits while the counters still exist; by the time the base destructor runs, the members
    // below are gone.
    ~NoticeCounter() override { Quit(); }
    void MessageReceived(BMessage* message) override
    {
        if (message->what != kMsgDownloaded)
            return;
        bool reformat = false;
        if (message->FindBool("reformat", &reformat) == B_OK && reformat)
            reformats++;
        notices++;
    }
    std::atomic<int> notices{0};
    std::atomic<int> reformats{0};
};
