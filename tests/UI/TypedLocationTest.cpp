// What a location typed into the location field names: never a reference
// relative to the page shown.
#include "UI/TypedLocation.h"

#include "tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

TEST(TypedLocationTest, ATypedLocationIsAbsolute)
{
    const char* home = std::getenv("HOME");
    std::string h = home ? home : "";
    const struct {
        std::string typed;
        std::string want;
    } kCases[] = {
        {"http://example.org/a.html", "http://example.org/a.html"},
        {"file:///tmp/x.html", "file:///tmp/x.html"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {"ftp://f.example/pub", "ftp://f.example/pub"},
        {"/usr/share/doc/index.html", "file:///usr/share/doc/index.html"},
        {"~/notes.html", "file://" + h + "/notes.html"},
        {"127.0.0.1:8080/x.html", "http://127.0.0.1:8080/x.html"},
        {"localhost:8080", "http://localhost:8080"},
        {"localhost:8080/x?q=1", "http://localhost:8080/x?q=1"},
        {"www.example.org", "http://www.example.org"},
        {"example.org/docs/page.html", "http://example.org/docs/page.html"},
        {"  example.org  ", "http://example.org"},
        {"page.html", "http://page.html"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(TypedLocation(c.typed), c.want);
    }
}

TEST(TypedLocationTest, WordsAreSearchedForAndHostsLoaded)
{
    std::string dir = MakeTempDir("velnor-typed");
    ASSERT_FALSE(dir.empty());
    ScopedRemove cleanup{dir};
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before IsKnownHost opens it.
    std::ofstream(dir + "/hosts") << "127.0.0.1 localhost\n10.0.0.7  build-box  Wiki # the wiki\n# 10.0.0.8 gone\n";
    const std::string hosts = dir + "/hosts";
    // The file spells the name Wiki and lists it second on its line, so letter case and position
    // must not matter.
    EXPECT_TRUE(IsKnownHost("wiki", hosts.c_str()));
    EXPECT_TRUE(IsKnownHost("build-box", hosts.c_str()));
    EXPECT_FALSE(IsKnownHost("gone", hosts.c_str())) << "a comment lists no host";
    EXPECT_FALSE(IsKnownHost("10.0.0.7", hosts.c_str())) << "an address is no name";
    // localhost has to be known even where the path gives no list to read.
    EXPECT_TRUE(IsKnownHost("LocalHost", "/nonexistent"));

    const struct {
        const char* typed;
        TypedText::Kind kind;
        const char* text;
    } kCases[] = {
        {"hello world", TypedText::kWords, "hello world"},
        {"  hello  ", TypedText::kWords, "hello"},
        {"define: word", TypedText::kWords, "define: word"},
        {"hello/there", TypedText::kWords, "hello/there"},
        {"localhost", TypedText::kLocation, "http://localhost"},
        {"intranet:8080", TypedText::kLocation, "http://intranet:8080"},
        {"[::1]/x", TypedText::kLocation, "http://[::1]/x"},
        {"example.org", TypedText::kLocation, "http://example.org"},
        {"http://a b/", TypedText::kLocation, "http://a b/"},
        {"about:blank", TypedText::kLocation, "about:blank"},
        {"/tmp/my page.html", TypedText::kLocation, "file:///tmp/my page.html"},
        {"   ", TypedText::kNothing, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.typed);
        TypedText r = ReadTyped(c.typed);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.text, c.text);
    }
}

TEST(TypedLocationTest, SearchLocationPutsTheEncodedWordsInPlace)
{
    // Every %s is replaced, and a page without one gets the words at its end. A space becomes +,
    // and other bytes are escaped one at a time: é is C3 A9 in UTF-8 and so becomes %C3%A9.
    const struct {
        const char* page;
        const char* words;
        const char* want;
    } kCases[] = {
        {"https://find.example/?q=%s", "hello world", "https://find.example/?q=hello+world"},
        {"https://find.example/?q=%s&again=%s", "a&b=c", "https://find.example/?q=a%26b%3Dc&again=a%26b%3Dc"},
        {"https://find.example/?q=%s", "caf\xc3\xa9 100%", "https://find.example/?q=caf%C3%A9+100%25"},
        {"https://find.example/search?q=", "x y", "https://find.example/search?q=x+y"},
        {"https://find.example/?q=%s", "", "https://find.example/?q="},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(SearchLocation(c.page, c.words), c.want);
    }
}
