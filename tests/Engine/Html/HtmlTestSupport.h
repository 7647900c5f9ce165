#pragma once

// Helpers shared by the reader and layout tests: parse a string through a
// memory resource, list the elements in the order they were appended, set
// trace bits for one scope, and compare a text with a fixture file
// (VELNOR_REBASELINE=1 rewrites the expected file instead).

#include "Engine/Base/Trace.h"
#include "Engine/Layout/DocElem.h"
#include "Engine/Layout/StrDocElem.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Reader/DocFormater.h"
#include "Platform/Core/DataIO.h"
#include "Prefs/Model/Pref.h"
#include "tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The resource serves data from memory.
inline void FillResource(MemoryResource& resource, const std::string& data)
{
    BMallocIO* io = new BMallocIO();
    io->Write(data.data(), data.size());
    io->Seek(0, SEEK_SET);
    resource.SetData(io);
    resource.size = static_cast<int32_t>(data.size());
}

inline void ParseString(DocFormater& f, const std::string& html)
{
    MemoryResource resource;
    FillResource(resource, html);
    f.parse_html(&resource);
}

// ParseString with standard output and standard error captured and dropped.
inline void ParseQuietly(DocFormater& f, const std::string& html)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ParseString(f, html);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
}

// "NAME" for tags, 'text' for runs, separated by blanks, in append order.
inline std::string ElementList(const DocFormater& f)
{
    std::vector<std::string> names;
    for (const DocElem* e = f.LastAdded(); e != nullptr; e = e->sourcePrev) {
        if (const StrDocElem* s = dynamic_cast<const StrDocElem*>(e))
            names.push_back(std::string("'") + (s->text ? s->text : "") + "'");
        else
            names.emplace_back(e->toString());
    }
    std::string out;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!out.empty())
            out += ' ';
        out += *it;
    }
    return out;
}

// The built-in element styles for the parses of a scope (the preference
// "Use style sheets" off, which also builds the tree without the ends
// browsers imply), whatever the preference says.
class BuiltInStyles {
public:
    BuiltInStyles() : saved(Pref::Default.UseStyleSheets()) { Pref::Default.SetUseStyleSheets(false); }
    ~BuiltInStyles() { Pref::Default.SetUseStyleSheets(saved); }
    BuiltInStyles(const BuiltInStyles&) = delete;
    BuiltInStyles& operator=(const BuiltInStyles&) = delete;

private:
    bool saved;
};

class TraceScope {
public:
    explicit TraceScope(uint32_t bits) : saved(enableTrace.load()) { enableTrace.store(bits); }
    ~TraceScope() { enableTrace.store(saved); }

private:
    uint32_t saved;
};

// What a parse of html writes on standard output with the trace bits set.
inline std::string TracedStdout(DocFormater& f, uint32_t bits, const std::string& html)
{
    TraceScope trace(bits);
    testing::internal::CaptureStdout();
    ParseString(f, html);
    return testing::internal::GetCapturedStdout();
}

// The code of each script run, in order, from what was printed with
// kTraceScripts set: each run prints ">> JsCtx::Execute code:", a line end,
// its code and a line end. (A run's code is what follows up to the next
// run, or the end: what else the parse printed must not come in between.)
inline std::vector<std::string> ScriptsRun(const std::string& out)
{
    static const std::string kHead = ">> JsCtx::Execute code:\n";
    std::vector<std::string> runs;
    for (size_t at = out.find(kHead); at != std::string::npos;) {
        size_t start = at + kHead.size();
        at = out.find(kHead, start);
        std::string code = out.substr(start, (at == std::string::npos ? out.size() : at) - start);
        if (!code.empty() && code.back() == '\n')
            code.pop_back();
        runs.push_back(code);
    }
    return runs;
}

// Scripts on (or off) for one scope.
class ScriptsOn {
public:
    explicit ScriptsOn(bool on = true) : saved(Pref::Default.UseJavaScript()) { Pref::Default.SetUseJavaScript(on); }
    ~ScriptsOn() { Pref::Default.SetUseJavaScript(saved); }

private:
    bool saved;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void ExpectMatchesFixture(const std::string& actual, const std::string& expectedPath)
{
    const char* rebaseline = std::getenv("VELNOR_REBASELINE");
    if (rebaseline != nullptr && std::string(rebaseline) == "1") {
        std::ofstream out(expectedPath, std::ios::binary);
        out << actual;
        return;
    }
    std::ifstream probe(expectedPath);
    ASSERT_TRUE(probe.good()) << "missing " << expectedPath << " (run with VELNOR_REBASELINE=1)";
    EXPECT_EQ(actual, ReadFile(expectedPath)) << expectedPath;
}

// The fixture files (full paths) of a folder of tests/fixtures with the
// given extension, sorted.
inline std::vector<std::string> FixtureFiles(const char* folder, const char* extension)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(FixturePath(folder), ec))
        if (entry.path().extension() == extension)
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The path with its extension replaced.
inline std::string WithExtension(const std::string& path, const char* extension)
{
    return std::filesystem::path(path).replace_extension(extension).string();
}
