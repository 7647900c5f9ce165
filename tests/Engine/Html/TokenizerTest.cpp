/*
 * Feeds HTML strings to DocFormater and checks the elements, attributes, script code and trace
 * lines that come out. Most cases compare the list ElementList builds; tests that need more keep
 * the formater and walk from lastAdded back through sourcePrev, which gives the elements in
 * reverse. Scripts are switched by a preference shared by the whole process, so a test that
 * depends on it sets it before parsing. InputReader is also driven directly, on a resource the
 * test opens and closes itself.
 */
#include "Engine/Html/DocFormater.h"
#include "Engine/Html/InputReader.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/TagDocElem.h"
#include "Engine/Script/JsCtx.h"
#include "Prefs/Model/Pref.h"
#include "tests/Engine/Html/HtmlTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Quoted as ElementList prints it: the reader adds this notice as a single run, blanks included,
// where page text outside PRE and NOBR is split into words.
const char kLost[] = "'[[ Velnor error : some part of the document may be lost ]]'";

// Each call uses a new formater, so no state passes from one case to the next.
std::string Parse(const std::string& html)
{
    DocFormater f;
    ParseQuietly(f, html);
    return ElementList(f);
}

}   // namespace

TEST(TokenizerTest, TextRunsAndCharacterReferences)
{
    // In PRE blanks and tabs stay in the run and "\r\n" gives two BR; in NOBR a blank stays but a
    // tab splits. The byte 0xFF is text and must not be taken for the end of input. Unknown
    // references stay as written. The empty tag "<>" adds the notice and keeps ">b" as text.
    const struct {
        const char* html;
        std::string list;
    } kCases[] = {
        {"two  blanks", "'two' 'blanks'"},
        {"<pre>two  blanks\ttab</pre>", "PRE 'two  blanks\ttab' /PRE"},
        {"<pre>a\r\nb</pre>", "PRE 'a' BR BR 'b' /PRE"},
        {"<nobr>a b\tc</nobr>", "NOBR 'a b' 'c' /NOBR"},
        {"no line feed at end", "'no' 'line' 'feed' 'at' 'end'"},
        {"a\xff" "b c", "'a\xff" "b' 'c'"},
        {"&amp;lt;", "'<'"},
        {"a&lt;b&gt;c", "'a<b>c'"},
        {"it&#146;s", "'it's'"},
        {"a&#183;b", "'ab'"},
        {"caf&#233;", "'caf*'"},
        {"&eacute;t&egrave;", "'\xC3\xA9t\xC3\xA8'"},
        {"&Eacute;cole", "'Ecole'"},
        {"vo&agrave;x", "'vox'"},
        {"&foo; AT&T;", "'&foo;' 'AT&T;'"},
        {"a&nbsp;b", "'a b'"},
        {"&copy;&reg;&szlig;", "'\xC2\xA9(r)ss'"},
        {"&lt;b&gt;", "'<b>'"},
        {"a<>b", std::string("'a' ") + kLost + " '>b'"},
        {"a<b", std::string("'a' ") + kLost},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(Parse(c.html), c.list);
    }
}

TEST(TokenizerTest, AttributesAndComments)
{
    DocFormater f;
    testing::internal::CaptureStdout();
    ParseString(f,
        "<a href=\"x > y\" name=n>t</a>"
        "<!-- a > b -->c"
        "<!-- a -- b -->d");
    testing::internal::GetCapturedStdout();
    // The ">" inside the quoted href did not end the tag, or the rest of the value would show up
    // here as text.
    EXPECT_EQ(ElementList(f), "A 't' /A !-- 'c' !-- 'd'");

    std::vector<TagDocElem*> tags;
    // The walk starts at the last element, so inserting at the front restores source order. Text
    // runs fail the cast and drop out, which leaves A, /A and the two comments at indexes 2 and 3.
    for (DocElem* e = f.lastAdded; e != nullptr; e = e->sourcePrev)
        if (auto* t = dynamic_cast<TagDocElem*>(e))
            tags.insert(tags.begin(), t);
    ASSERT_EQ(tags.size(), 4u);
    // The list runs from the last attribute to the first.
    TagAttr* a = tags[0]->attrs;
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->name, "NAME");
    ASSERT_NE(a->next, nullptr);
    EXPECT_STREQ(a->next->name, "HREF");
    EXPECT_STREQ(a->next->value.String(), "x > y");
    // A comment holding ">" is one tag with its text as attribute.
    ASSERT_NE(tags[2]->attrs, nullptr);
    // The comment text has no name, like any attribute token without a value.
    EXPECT_EQ(tags[2]->attrs->name, nullptr);
    EXPECT_STREQ(tags[2]->attrs->value.String(), " a > b ");
    EXPECT_EQ(tags[2]->attrs->next, nullptr);
    // A comment ends at its first "--": the rest are attributes of the tag.
    std::vector<std::string> values;
    // Attributes are also linked last to first, so they are turned round in the same way.
    for (TagAttr* t = tags[3]->attrs; t != nullptr; t = t->next)
        values.insert(values.begin(), t->value.String());
    EXPECT_EQ(values, (std::vector<std::string>{" a ", "b", "--"}));
}

TEST(TokenizerTest, ScriptBodies)
{
    ScriptsOn scripts;
    // The comment marks around a script are removed, and so are the line end and blanks before its
    // code, while the line end after it stays. The closing tag may hold blanks and any case, and
    // it leaves no element. A body that is blank or never closed is not run.
    const struct {
        const char* html;
        const char* list;
        const char* code;   // null: not run
    } kCases[] = {
        {"<script><!-- go(); --></script>after", "SCRIPT 'after'", " go(); "},
        {"<script>\n  x = a<b;\n</ SCRIPT\n >y", "SCRIPT 'y'", "x = a<b;\n"},
        {"<SCRIPT language=js>if (a>b) c();</script>", "SCRIPT", "if (a>b) c();"},
        {"<script>   </script>z", "SCRIPT 'z'", nullptr},
        {"<script>never closed", "SCRIPT", nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        DocFormater f;
        testing::internal::CaptureStdout();
        ParseString(f, c.html);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(ElementList(f), c.list);
        // The context exists even when no code was run, so the count can be read in both branches.
        ASSERT_NE(f.jsCtx, nullptr);
        if (c.code == nullptr) {
            EXPECT_EQ(f.jsCtx->executed, 0);
        } else {
            EXPECT_EQ(f.jsCtx->executed, 1);
            EXPECT_EQ(f.jsCtx->lastCode, c.code);
        }
    }
}

// With scripts off jsCtx stays null although the page holds a script, so code that uses it has to
// test it first.
TEST(TokenizerTest, ScriptsDisabledMakeNoContext)
{
    Pref::Default.SetUseJavaScript(false);
    DocFormater f;
    testing::internal::CaptureStdout();
    ParseString(f, "<script>x()</script>");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(f.jsCtx, nullptr);
}

// Content longer than the 10000-byte buffers survives whole.
TEST(TokenizerTest, LongContentSurvives)
{
    ScriptsOn scripts;
    std::string body(50000, 'x');
    // The loop starts at 0, so the body opens with a line feed, the one missing from the expected
    // size of 49999.
    for (size_t i = 0; i < body.size(); i += 100)
        body[i] = '\n';
    // No blank in it, so all 25000 characters must arrive as one run.
    std::string word(25000, 'w');
    std::string value(20000, 'v');
    DocFormater f;
    testing::internal::CaptureStdout();
    ParseString(f, "<script>" + body + "</script>after " + word + " <a href=\"" + value + "\">l</a>");
    testing::internal::GetCapturedStdout();
    ASSERT_NE(f.jsCtx, nullptr);
    EXPECT_EQ(f.jsCtx->lastCode.size(), body.size() - 1);   // the leading line feed is skipped
    EXPECT_EQ(ElementList(f), "SCRIPT 'after' '" + word + "' A 'l' /A");
    TagDocElem* a = nullptr;
    // The walk goes backward and does not stop at a match, so it ends with the first A of the
    // page. "/A" is a different name and is not taken.
    for (DocElem* e = f.lastAdded; e != nullptr; e = e->sourcePrev)
        if (std::string(e->toString()) == "A")
            a = static_cast<TagDocElem*>(e);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->attrs, nullptr);
    EXPECT_EQ(std::string(a->attrs->value.String()), value);
}

TEST(TokenizerTest, TagTokensAreCutAt9000)
{
    std::string name(12000, 'q');
    DocFormater f;
    // A name this long is unknown, and ParseQuietly keeps the message about it out of the test's
    // output.
    ParseQuietly(f, "<" + name + ">x");
    ASSERT_NE(f.root, nullptr);
    std::string tagName = f.root->toString();
    // Each character past 8999 replaces the last one, the closing ">" too.
    EXPECT_EQ(tagName.size(), 8999u);
}

TEST(TokenizerTest, TraceLines)
{
    DocFormater f;
    // The whole of standard output is compared, so a line from any other trace would fail the
    // test. Names appear as written, before they are put in upper case, and a quoted value is
    // marked "(string)".
    std::string out = TracedStdout(f, 1u << 19, "<a href=\"u v\" x><!--c--></a>");
    EXPECT_EQ(out,
        "TAG: found tag a\n"
        "TAG: found tag attr(string) href=\"u v\"\n"
        "TAG: found tag attr x\n"
        "TAG: end of tag\n"
        "TAG: new html comment\n"
        "TAG: found attr !--\n"
        "TAG: found tag attr c\n"
        "TAG: end of tag\n"
        "TAG: found tag /a\n"
        "TAG: end of tag\n");
}

TEST(TokenizerTest, InsertedTextIsReadNextThenTheRest)
{
    MemoryResource resource;
    FillResource(resource, "abc<def");
    // No parse_html here to open the resource, so the test does it before the reader takes its
    // first byte.
    ASSERT_TRUE(resource.Open());
    InputReader reader(&resource);
    std::string read;
    for (int i = 0; i < 3; i++)
        read += static_cast<char>(reader.Get());
    reader.Mark();
    // Inserted after "abc" was read, so XY must come before the "<def" still waiting in the
    // resource.
    reader.Insert("XY", 2);
    // An int, so that kEnd can be told from every byte value.
    for (int c = reader.Get(); c != InputReader::kEnd; c = reader.Get())
        read += static_cast<char>(c);
    EXPECT_EQ(read, "abcXY<def");
    // The mark was set before the insertion, so going back to it gives the inserted text again,
    // even after the end was reached.
    reader.Rewind();
    EXPECT_EQ(reader.Get(), 'X');
    resource.Close();
}

// Without a running parse there is no input to insert into: the text is reported on both streams
// and no element is made.
TEST(TokenizerTest, InsertTextWithoutParseIsDropped)
{
    DocFormater f;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f.InsertText("late", 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "InsertText() : late\n");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("text dropped"), std::string::npos);
    EXPECT_EQ(f.root, nullptr);
}
