// What a location typed into the location field names: never a reference
// relative to the page shown.
#include "UI/TypedLocation.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
