/*
 * Parses HTML through DocFormater and checks the element tree that results, along with the
 * messages written on the way. The trees are compared as dumps, as flat element lists or by
 * following the links between elements, and one test feeds random markup to two builders that must
 * agree. Separate tests call the element factory directly and check the class made for a tag and
 * whether a warning is written. Output is captured around the parse or factory call alone, and
 * each capture is fetched before the results are compared.
 */
#include "Engine/Html/TagInfo.h"
#include "Engine/Html/TagStack.h"
#include "Engine/Layout/DocDump.h"
#include "Engine/Layout/DocElemStack.h"
#include "Engine/Layout/TagDocElem.h"
#include "Engine/Reader/DocFormater.h"
#include "Engine/Reader/TagDocElemFactory.h"
#include "tests/Engine/Html/HtmlTestSupport.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

// Each fixture: the element tree, then what the builder wrote with the
// implicit-closing trace on.
TEST(TreeBuilderTest, Fixtures)
{
    BuiltInStyles builtIn;
    std::vector<std::string> inputs = FixtureFiles("html", ".html");
    // With no input files the loop would check nothing and the test would still pass.
    ASSERT_FALSE(inputs.empty());
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        DocFormater f;
        std::string out, err;
        {
            // The trace lives only in this block, so it covers the parse but not the dump made
            // afterwards; out and err are declared outside to outlast it.
            TraceScope trace(kTraceImplicit);
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            ParseString(f, ReadFile(input));
            out = testing::internal::GetCapturedStdout();
            err = testing::internal::GetCapturedStderr();
        }
        // The expected file holds three parts in this order: the tree, the standard output after
        // its marker line, and the error output after its own. A changed message therefore fails
        // the comparison just as a changed tree does.
        std::string actual = DumpElements(f.Root(), DumpBoxes::kNo) + "--- stdout\n" + out + "--- stderr\n" + err;
        ExpectMatchesFixture(actual, WithExtension(input, ".expected"));
    }
}

TEST(TreeBuilderTest, StackTraceLines)
{
    DocFormater f;
    std::string out = TracedStdout(f, kTraceStack, "<b>x y</b></i>");
    // Ids are expected relative to the root's, so the test doesn't depend on where numbering
    // starts. B has b, the two words b + 1 and b + 2, and the closing tag b + 3; when it closes,
    // the current element is still "y", hence cur=b + 2.
    int b = f.Root()->id;
    std::string want = "<B(" + std::to_string(b) + ")>\nOP_ADDED>B\n<STR(1) 'x'> <STR(1) 'y'>\n"
        " </B(" + std::to_string(b + 3) + ")>\n"
        "OP_CLOSE cur=" + std::to_string(b + 2) + " /B\n>B\n";
    EXPECT_EQ(out.substr(0, want.size()), want);
    EXPECT_NE(out.find("OP_CLOSED : Tag /I not on stack\n"), std::string::npos);
}

TEST(TreeBuilderTest, ResourceThatCannotBeOpened)
{
    DocFormater f;
    testing::internal::CaptureStdout();
    f.parse_html(nullptr);
    testing::internal::GetCapturedStdout();
    // The message is a single text run with its blanks inside, whereas words parsed from a page
    // become one run each.
    EXPECT_EQ(ElementList(f), "'Url not found ! Check the host name in the URL.'");
}

TEST(TreeBuilderTest, StackLimitDegradesGracefully)
{
    std::string html;
    for (int i = 0; i < 300; i++)
        html += "<font>";
    html += "deep";
    BuiltInStyles builtIn;
    DocFormater f;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ParseString(f, html);
    testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    // 199 entries fit; the 101 refusals are one line with their count.
    EXPECT_EQ(err, "Error : cannot push FONT : stack full (repeated 100 times)\n");
    // Refused tags still become elements; they are only missing from the stack. The list has 300
    // times "FONT " at 5 characters each, then "'deep'" with 6, which makes 1506.
    EXPECT_EQ(ElementList(f).size(), 300 * 5 + 6u);
}

TEST(TreeBuilderTest, TenThousandNestedUnknownTags)
{
    std::string html;
    for (int i = 0; i < 10000; i++)
        html += "<x>";
    html += "core";
    for (int i = 0; i < 10000; i++)
        html += "</x>";
    html += "after";
    DocFormater f;
    ParseQuietly(f, html);
    // The outermost element holds everything but the last word.
    ASSERT_NE(f.Root(), nullptr);
    ASSERT_NE(f.Root()->firstChild, nullptr);
    ASSERT_NE(f.Root()->next, nullptr);
    EXPECT_EQ(f.Root()->next, f.LastAdded());
    int depth = 0;
    // Following first children from the root passes all 10000 elements and ends at the word
    // "core", which has no child, so the steps taken equal the nesting depth.
    for (DocElem* e = f.Root(); e->firstChild != nullptr; e = e->firstChild)
        depth++;
    EXPECT_EQ(depth, 10000);
    int walked = 0;
    DocWalker walker(f.Root());
    while (DocElem* e = walker.Next()) {
        walked++;
        walker.Feed(e);
    }
    // 10000 opening tags, 10000 closing tags and the two words: closing tags are elements of the
    // tree as well.
    EXPECT_EQ(walked, 20002);
}

namespace {

// The class of e, by its name in the source ("TD_DocElem").
std::string ClassName(const TagDocElem& e)
{
    int status = 0;
    // typeid on a reference to a polymorphic object gives the class of the object itself, but
    // under this ABI its name is mangled. The demangled name is in a malloc buffer that the caller
    // must free, so it is copied into out first. On failure the pointer is null, which free
    // accepts, and the raw name is returned.
    char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name != nullptr ? name : typeid(e).name();
    std::free(name);
    return out;
}

}   // namespace

// The one table of the classes the factory makes. A wrong class changes
// what the layout and reader tests lay out for most tags; the rows hold,
// among others, the names nothing else tells apart from the tags whose
// class they share (VAR, KBD, CITE). Closing tags make plain elements.
TEST(ElementFactoryTest, ClassesAndWarnings)
{
    const struct {
        const char* tag;
        const char* cls;
    } kCases[] = {{"TH", "TD_DocElem"}, {"TD", "TD_DocElem"}, {"STRONG", "B_DocElem"}, {"CITE", "I_DocElem"},
        {"EM", "I_DocElem"}, {"VAR", "FIXED_DocElem"}, {"PRE", "FIXED_DocElem"}, {"KBD", "FIXED_DocElem"},
        {"H4", "H4_DocElem"}, {"OL", "LIST_DocElem"}, {"FONT", "FONT_DocElem"}, {"META", "MetaDocElem"},
        {"P", "BLOCK_DocElem"}, {"DD", "DD_DocElem"}, {"SUB", "SUB_DocElem"}, {"BR", "TagDocElem"},
        {"INS", "U_DocElem"}, {"S", "STRIKE_DocElem"}, {"DEL", "STRIKE_DocElem"}, {"MARK", "MARK_DocElem"},
        {"TEMPLATE", "TEMPLATE_DocElem"}, {"ADDRESS", "I_DocElem"}, {"FIGURE", "BLOCKQUOTE_DocElem"},
        {"CAPTION", "CAPTION_DocElem"}, {"COL", "COL_DocElem"}, {"SVG", "SVG_DocElem"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.tag);
        // The class name the factory reports and the class of the object it makes are checked
        // separately, so the two cannot drift apart unnoticed.
        EXPECT_STREQ(TagDocElemFactory::ClassFor(c.tag), c.cls);
        std::unique_ptr<TagDocElem> opening(TagDocElemFactory::New(new Tag(c.tag), nullptr));
        EXPECT_EQ(ClassName(*opening), c.cls);
        std::string closingTag = std::string("/") + c.tag;
        testing::internal::CaptureStderr();   // a closing empty tag is reported
        std::unique_ptr<TagDocElem> closing(TagDocElemFactory::New(new Tag(closingTag.c_str()), nullptr));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(ClassName(*closing), "TagDocElem");
    }
    const struct {
        const char* tag;
        bool warns;
    } kWarnings[] = {{"MENU", true}, {"SPACER", true}, {"WBR", false}, {"/B", false}, {"DD", false},
        {"SPAN", false}, {"SECTION", false}, {"SUMMARY", false}, {"PICTURE", false}, {"SOURCE", false}};
    for (const auto& c : kWarnings) {
        SCOPED_TRACE(c.tag);
        testing::internal::CaptureStderr();
        // The element made belongs to the caller; it is deleted at once because only the warning
        // matters here.
        delete TagDocElemFactory::New(new Tag(c.tag), nullptr);
        std::string err = testing::internal::GetCapturedStderr();
        // Looks for the fixed part of the warning only, and fails both when an expected warning is
        // missing and when an unexpected one appears.
        EXPECT_EQ(err.find("Warning: TagDocElemFactory : no Tag class for ") != std::string::npos, c.warns) << err;
    }
}

namespace {

// A tree builder whose closing search walks the chain step by step.
class WalkingTreeBuilder : public DocTreeBuilder {
protected:
    // The one thing this builder changes, so a difference between the two trees comes down to how
    // the opener is searched.
    bool CloseOpener(const Tag* t) override { return WalkClose(t); }
};

}   // namespace

// The closing search through the index of open tags gives the tree the
// step-by-step walk gives, on random tag soup.
TEST(TreeBuilderTest, IndexedClosingSearchMatchesTheWalk)
{
    static const char* const kTags[] = {"b", "i", "font", "a", "p", "li", "ul", "td", "tr", "table", "dl", "dt",
        "dd", "x", "y", "pre", "h1", "br", "hr", "div"};
    constexpr uint32_t kTagCount = sizeof kTags / sizeof kTags[0];
    for (uint32_t seed = 1; seed <= 300; seed++) {
        SCOPED_TRACE(seed);
        // The sequence depends on the seed alone and unsigned arithmetic wraps, so a failing seed
        // gives the same markup on each run.
        uint32_t state = seed * 2654435761u;
        auto next = [&state](uint32_t n) {
            state = state * 1664525u + 1013904223u;
            // The low bits of such a generator repeat quickly: the lowest two have a period of 4,
            // so without the shift next(4) would cycle through a fixed pattern.
            return (state >> 8) % n;
        };
        std::string html;
        for (int k = 0; k < 400; k++) {
            // On average a quarter of the steps open a tag, a quarter close one and half add a
            // word. Tags are closed without regard to what is open, which gives misnested and
            // unmatched ones. The word carries its step number, so a word in the wrong place shows
            // in the dump.
            switch (next(4)) {
            case 0: html += std::string("<") + kTags[next(kTagCount)] + ">"; break;
            case 1: html += std::string("</") + kTags[next(kTagCount)] + ">"; break;
            default: html += "w" + std::to_string(k) + " "; break;
            }
        }
        std::string dumps[2];
        for (int walk = 0; walk < 2; walk++) {
            // Left null in the first pass, so DocFormater works without a replacement builder. The
            // pointer is moved into the formatter, hence a new one for each pass.
            std::unique_ptr<DocTreeBuilder> builder;
            if (walk == 1)
                builder = std::make_unique<WalkingTreeBuilder>();
            DocFormater f(std::move(builder));
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            ParseString(f, html);
            dumps[walk] = testing::internal::GetCapturedStdout();
            // Fetched only to end the capture: standard output and the tree are compared, error
            // output is not.
            testing::internal::GetCapturedStderr();
            dumps[walk] += DumpElements(f.Root(), DumpBoxes::kNo);
        }
        // Stops at the first seed that differs and prints its markup, which is enough to reproduce
        // the case.
        ASSERT_EQ(dumps[0], dumps[1]) << html;
    }
}
