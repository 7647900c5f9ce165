#include "Engine/Html/InputReader.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Layout/SVG_DocElem.h"
#include "Engine/Layout/StrDocElem.h"
#include "Engine/Layout/TagDocElem.h"
#include "Engine/Reader/DocFormater.h"
#include "Engine/Reader/DocTokenizer.h"
#include "Engine/Script/JsCtx.h"
#include "Prefs/Model/Pref.h"
#include "tests/Engine/Html/HtmlTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

const char kLost[] = "'[[ Velnor error : some part of the document may be lost ]]'";

std::string Parse(const std::string& html)
{
    DocFormater f;
    ParseQuietly(f, html);
    return ElementList(f);
}

}   // namespace

TEST(TokenizerTest, TextRuns)
{
    const struct {
        const char* html;
        std::string list;
    } kCases[] = {
        {"two  blanks", "'two' 'blanks'"},
        {"<pre>two  blanks</pre>", "PRE 'two  blanks' /PRE"},
        // A carriage return and line feed end one line; so does either
        // alone.
        {"<pre>a\r\nb\rc\nd</pre>", "PRE 'a' BR 'b' BR 'c' BR 'd' /PRE"},
        // The line feed right after the PRE tag is not text.
        {"<pre>\na\n</pre>", "PRE 'a' BR /PRE"},
        {"<pre>\r\n\na</pre>", "PRE BR 'a' /PRE"},
        // Tabs stop every eight characters of the line, across runs and
        // references.
        {"<pre>\tx</pre>", "PRE '        x' /PRE"},
        {"<pre>ab<b>c</b>\td</pre>", "PRE 'ab' B 'c' /B '     d' /PRE"},
        {"<pre>&lt;\tx\n\ty</pre>", "PRE '<       x' BR '        y' /PRE"},
        {"<nobr>a b\tc</nobr>", "NOBR 'a b' 'c' /NOBR"},
        {"no line feed at end", "'no' 'line' 'feed' 'at' 'end'"},
        // A byte 255 is text (here the y with diaeresis of Windows-1252).
        {"a\xff" "b c", "'a\xC3\xBF" "b' 'c'"},
        // The slash that marks an empty element is not part of its name.
        {"a<br/>b<hr/>", "'a' BR 'b' HR"},
        {"a<br />b", "'a' BR 'b'"},
        {"a<>b", std::string("'a' ") + kLost + " '>b'"},
        {"a<b", std::string("'a' ") + kLost},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(Parse(c.html), c.list);
    }
}

TEST(TokenizerTest, PlainTextIsPreformattedAndNotParsed)
{
    DocFormater f;
    f.SetPlainText(true);
    ParseQuietly(f, "a <b>&amp;\r\n\tc\n");
    EXPECT_EQ(ElementList(f), "PRE 'a <b>&amp;' BR '        c' BR /PRE");
    // The text is the content of the PRE, which gives it its fixed-width
    // look.
    EXPECT_NE(f.Root()->firstChild, nullptr);
}

TEST(TokenizerTest, CharacterReferences)
{
    const struct {
        const char* html;
        std::string list;
    } kCases[] = {
        // Named: every name of the standard, case-sensitive.
        {"&eacute;t&egrave;", "'\xC3\xA9t\xC3\xA8'"},
        {"&Eacute;cole vo&agrave;x &Ouml;l", "'\xC3\x89" "cole' 'vo\xC3\xA0x' '\xC3\x96l'"},
        {"&copy;&reg;&szlig;&iexcl;&raquo;&mdash;&deg;&middot;",
            "'\xC2\xA9\xC2\xAE\xC3\x9F\xC2\xA1\xC2\xBB\xE2\x80\x94\xC2\xB0\xC2\xB7'"},
        {"&ndash;&rsquo;&hellip;&euro;", "'\xE2\x80\x93\xE2\x80\x99\xE2\x80\xA6\xE2\x82\xAC'"},
        {"a&nbsp;b", "'a\xC2\xA0" "b'"},
        {"&AMP;&Amp;", "'&&Amp;'"},
        {"&NotEqualTilde;", "'\xE2\x89\x82\xCC\xB8'"},   // two characters
        {"&CounterClockwiseContourIntegral;", "'\xE2\x88\xB3'"},   // the longest name
        // The legacy names need no ";" in text, whatever follows them; the
        // longest name the text starts with wins.
        {"&amp &copy2024 &notit; &notin; &ampx", "'&' '\xC2\xA9" "2024' '\xC2\xACit;' '\xE2\x88\x89' '&x'"},
        // Decimal and hexadecimal, to their last digit with or without ";".
        {"caf&#233; &#8212; &#x20AC;&#X41;&#x0041;", "'caf\xC3\xA9' '\xE2\x80\x94' '\xE2\x82\xAC" "AA'"},
        {"&#128512;", "'\xF0\x9F\x98\x80'"},
        {"&#97a &#97 &#x41g", "'aa' 'a' 'Ag'"},
        // 128 to 159 as Windows-1252; its holes stay as they are.
        {"it&#146;s &#150; &#128; &#129;", "'it\xE2\x80\x99s' '\xE2\x80\x93' '\xE2\x82\xAC' '\xC2\x81'"},
        // No character: U+FFFD, overflowing without ";" too.
        {"&#0;&#xD800;&#xDFFF;&#x110000;&#99999999999;&#99999999999",
            "'\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD'"},
        // Noncharacters are characters.
        {"&#xFDD0;&#xFDEF;&#xFFFE;&#x1FFFF;&#x10FFFF", "'\xEF\xB7\x90\xEF\xB7\xAF\xEF\xBF\xBE\xF0\x9F\xBF\xBF\xF4\x8F\xBF\xBF'"},
        // Left as written.
        {"&foo; AT&T; &#; &#x; &#xg; &; & &x", "'&foo;' 'AT&T;' '&#;' '&#x;' '&#xg;' '&;' '&' '&x'"},
        {"&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;", "'&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;'"},
        // Text, never markup: what a reference gives begins no tag, ends no
        // run and begins no other reference.
        {"&lt;b&gt; x", "'<b>' 'x'"},
        {"&amp;lt; &amp;amp;", "'&lt;' '&amp;'"},
        {"a&lt;b&gt;c&nbsp;d", "'a<b>c\xC2\xA0" "d'"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(Parse(c.html), c.list);
    }
}

namespace {

// The value of the first attribute of the first element of html.
std::string FirstValue(const std::string& html)
{
    DocFormater f;
    ParseQuietly(f, html);
    TagDocElem* t = f.Root() != nullptr ? f.Root()->AsTagDocElem() : nullptr;
    if (t == nullptr || t->attrs == nullptr)
        return "(no attribute)";
    TagAttr* first = t->attrs;
    while (first->next != nullptr)
        first = first->next;
    return first->value.String() ? first->value.String() : "(null)";
}

}   // namespace

TEST(TokenizerTest, ReferencesInAttributeValues)
{
    // As the standard reads them in attributes: a legacy name without ";"
    // stays as written before "=" or a letter or digit, so query strings
    // keep their parameters.
    const struct {
        const char* value;
        const char* want;
    } kCases[] = {
        {"?a=1&amp;b=2", "?a=1&b=2"},
        {"?a=1&copy=2&amp;lang=en", "?a=1&copy=2&lang=en"},
        {"&lang=", "&lang="},
        {"&noti;", "&noti;"},
        {"&notx", "&notx"},
        {"&not1", "&not1"},
        {"&not", "\xC2\xAC"},
        {"&not;", "\xC2\xAC"},
        {"&not-", "\xC2\xAC-"},
        {"&COPY", "\xC2\xA9"},
        {"&copy 2024", "\xC2\xA9 2024"},
        {"&#x3f;", "?"},
        {"&#97a", "aa"},
        {"&#0", "\xEF\xBF\xBD"},
        {"&#xFFFF;", "\xEF\xBF\xBF"},
        {"&", "&"},
        {"&;", "&;"},
        {"&lt;b&gt;", "<b>"},
        {"&amp;lt;", "&lt;"},
        {"caf&eacute; &#8212; x", "caf\xC3\xA9 \xE2\x80\x94 x"},
    };
    for (const auto& c : kCases) {
        for (const char* quote : {"\"", "'"}) {
            std::string html = std::string("<a title=") + quote + c.value + quote + ">t</a>";
            SCOPED_TRACE(html);
            EXPECT_EQ(FirstValue(html), c.want);
        }
    }
    // Unquoted values end at a blank or ">".
    EXPECT_EQ(FirstValue("<a href=&amp;x&copy=1 t>"), "&x&copy=1");
    EXPECT_EQ(FirstValue("<a href=a&>"), "a&");
}

TEST(TokenizerTest, SingleQuotesGroupLikeDoubleQuotes)
{
    // Blanks, ">" and "<" inside either quotes stay in the value: the tag
    // ends at its own ">".
    const struct {
        const char* html;
        const char* attr;
        const char* want;
        const char* list;
    } kCases[] = {
        {"<meta http-equiv=Content-Type content='text/html; charset=iso-8859-1'>", "CONTENT",
            "text/html; charset=iso-8859-1", "META"},
        {"<a title='two words' href=x>t</a>", "TITLE", "two words", "A 't' /A"},
        {"<a title='two words' href=x>t</a>", "HREF", "x", "A 't' /A"},
        {"<a onclick='if (a > b) f(\"<x>\")'>t</a>", "ONCLICK", "if (a > b) f(\"<x>\")", "A 't' /A"},
        {"<a title=\"it's\">t</a>", "TITLE", "it's", "A 't' /A"},
        {"<a title='say \"hi\"'>t</a>", "TITLE", "say \"hi\"", "A 't' /A"},
        {"<a href=it's>t</a>", "HREF", "it's", "A 't' /A"},
        {"<img alt=''>x", "ALT", "", "IMG 'x'"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        DocFormater f;
        ParseQuietly(f, c.html);
        EXPECT_EQ(ElementList(f), c.list);
        TagDocElem* t = f.Root() != nullptr ? f.Root()->AsTagDocElem() : nullptr;
        ASSERT_NE(t, nullptr);
        const TagAttr* found = nullptr;
        for (const TagAttr* a = t->attrs; a != nullptr; a = a->next)
            if (a->Is(c.attr))
                found = a;
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->value.String(), c.want);
    }
}

TEST(TokenizerTest, SvgElementsKeepTheirMarkup)
{
    // The content is the picture's, never page text; the document the
    // renderer reads declares the namespaces and knows no HTML reference.
    const char kNs[] = " xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
    const struct {
        const char* html;
        std::string list;
        std::string markup;
    } kCases[] = {
        {"a<svg width=\"20\" height=10><text>b</text></svg>c", "'a' SVG 'c'",
            std::string("<svg width=\"20\" height=\"10\"") + kNs + "><text>b</text></svg>"},
        // Names as written or in lower case; values escaped again.
        {"<SVG viewbox='0 0 4 2' Class=x title=\"a&amp;b&lt;\"><g/></SVG>d", "SVG 'd'",
            std::string("<svg viewBox=\"0 0 4 2\" class=\"x\" title=\"a&amp;b&lt;\"") + kNs + "><g/></svg>"},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"></svg>", "SVG",
            std::string("<svg") + kNs + "></svg>"},
        // Nested pictures, and a closing tag in a comment, CDATA or a
        // quoted value, do not end it.
        {"<svg><svg x=\"1\"><rect/></svg><!-- </svg> --><style><![CDATA[</svg>]]></style>"
         "<a title=\"</svg>\"/><svg/></svg>e",
            "SVG 'e'",
            std::string("<svg") + kNs + "><svg x=\"1\"><rect/></svg><!-- </svg> --><style><![CDATA[</svg>]]></style>"
                + "<a title=\"</svg>\"/><svg/></svg>"},
        // References XML does not know become their text.
        {"<svg><text>a&nbsp;b &copy &#169; &lt;&amp; AT&T &#0;</text></svg>", "SVG",
            std::string("<svg") + kNs + "><text>a\xC2\xA0" "b \xC2\xA9 \xC2\xA9 &lt;&amp; AT&amp;T \xEF\xBF\xBD</text></svg>"},
        // Without content, or cut short by the end of the page.
        {"<svg width=\"5\"/>f", "SVG 'f'", std::string("<svg width=\"5\"") + kNs + "></svg>"},
        {"<svg><rect", "SVG", std::string("<svg") + kNs + "><rect</svg>"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.html);
        DocFormater f;
        ParseQuietly(f, c.html);
        EXPECT_EQ(ElementList(f), c.list);
        const SVG_DocElem* svg = nullptr;
        for (DocElem* e = f.LastAdded(); e != nullptr; e = e->sourcePrev)
            if (auto* s = dynamic_cast<const SVG_DocElem*>(e))
                svg = s;
        ASSERT_NE(svg, nullptr);
        EXPECT_EQ(svg->Markup(), c.markup);
    }
}

TEST(TokenizerTest, ReferencesAcrossInputBlocks)
{
    // The reader takes the page 1000 bytes at a time: wherever the
    // reference falls, it is whole in the text.
    for (size_t offset = 985; offset <= 1001; offset++) {
        SCOPED_TRACE(offset);
        std::string html(offset, 'a');
        html += " caf&eacute;&#x2014;&CounterClockwiseContourIntegral;&#8230;";
        std::string list = Parse(html);
        EXPECT_EQ(list.substr(list.find(' ') + 1), "'caf\xC3\xA9\xE2\x80\x94\xE2\x88\xB3\xE2\x80\xA6'");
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
    EXPECT_EQ(ElementList(f), "A 't' /A !-- 'c' !-- 'd'");

    std::vector<TagDocElem*> tags;
    for (DocElem* e = f.LastAdded(); e != nullptr; e = e->sourcePrev)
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
    EXPECT_EQ(tags[2]->attrs->name, nullptr);
    EXPECT_STREQ(tags[2]->attrs->value.String(), " a > b ");
    EXPECT_EQ(tags[2]->attrs->next, nullptr);
    // A comment ends at its first "--": the rest are attributes of the tag.
    std::vector<std::string> values;
    for (TagAttr* t = tags[3]->attrs; t != nullptr; t = t->next)
        values.insert(values.begin(), t->value.String());
    EXPECT_EQ(values, (std::vector<std::string>{" a ", "b", "--"}));
}

TEST(TokenizerTest, ScriptBodies)
{
    ScriptsOn scripts;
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
        std::vector<std::string> runs = ScriptsRun(TracedStdout(f, kTraceScripts, c.html));
        EXPECT_EQ(ElementList(f), c.list);
        ASSERT_NE(f.Script(), nullptr);
        if (c.code == nullptr) {
            EXPECT_TRUE(runs.empty());
        } else {
            ASSERT_EQ(runs.size(), 1u);
            EXPECT_EQ(runs[0], c.code);
        }
    }
}

TEST(TokenizerTest, ScriptsDisabledMakeNoContext)
{
    Pref::Default.SetUseJavaScript(false);
    DocFormater f;
    testing::internal::CaptureStdout();
    ParseString(f, "<script>x()</script>");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(f.Script(), nullptr);
}

// Content longer than the 10000-byte buffers survives whole.
TEST(TokenizerTest, LongContentSurvives)
{
    ScriptsOn scripts;
    std::string body(50000, 'x');
    for (size_t i = 0; i < body.size(); i += 100)
        body[i] = '\n';
    std::string word(25000, 'w');
    std::string value(20000, 'v');
    DocFormater f;
    std::string html = "<script>" + body + "</script>after " + word + " <a href=\"" + value + "\">l</a>";
    std::vector<std::string> runs = ScriptsRun(TracedStdout(f, kTraceScripts, html));
    ASSERT_NE(f.Script(), nullptr);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].size(), body.size() - 1);   // the leading line feed is skipped
    EXPECT_EQ(ElementList(f), "SCRIPT 'after' '" + word + "' A 'l' /A");
    TagDocElem* a = nullptr;
    for (DocElem* e = f.LastAdded(); e != nullptr; e = e->sourcePrev)
        if (std::string(e->toString()) == "A")
            a = static_cast<TagDocElem*>(e);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->attrs, nullptr);
    EXPECT_EQ(std::string(a->attrs->value.String()), value);
}

TEST(TokenizerTest, AWordLongerThanAPieceIsMadeOfTouchingRuns)
{
    // A two-byte character lies across the first piece's end: it is not cut.
    const size_t piece = DocTokenizer::kWordPiece;
    std::string word = std::string(piece - 1, 'w') + "\xC3\xA9" + std::string(piece + 10, 'v');
    DocFormater f;
    ParseQuietly(f, "before " + word + " after");
    std::vector<const StrDocElem*> runs;
    for (DocElem* e = f.LastAdded(); e != nullptr; e = e->sourcePrev)
        if (e->IsTextRun())
            runs.insert(runs.begin(), static_cast<const StrDocElem*>(e));
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_STREQ(runs[0]->text, "before");
    EXPECT_STREQ(runs[4]->text, "after");
    std::string joined;
    for (size_t i = 1; i <= 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_LE(std::strlen(runs[i]->text), piece + 1);
        EXPECT_NE(static_cast<unsigned char>(runs[i]->text[0]) & 0xC0, 0x80u) << "a piece starts a character";
        EXPECT_EQ(runs[i]->Touching(), i < 3 ? runs[i + 1] : nullptr);
        joined += runs[i]->text;
    }
    EXPECT_EQ(joined, word);
    EXPECT_EQ(runs[0]->Touching(), nullptr);
}

TEST(TokenizerTest, TagTokensAreCutAt9000)
{
    std::string name(12000, 'q');
    DocFormater f;
    ParseQuietly(f, "<" + name + ">x");
    ASSERT_NE(f.Root(), nullptr);
    std::string tagName = f.Root()->toString();
    // Each character past 8999 replaces the last one, the closing ">" too.
    EXPECT_EQ(tagName.size(), 8999u);
}

TEST(TokenizerTest, TraceLines)
{
    DocFormater f;
    std::string out = TracedStdout(f, kTraceTokenizer, "<a href=\"u v\" x><!--c--></a>");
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
    ASSERT_TRUE(resource.Open());
    InputReader reader(&resource);
    std::string read;
    for (int i = 0; i < 3; i++)
        read += static_cast<char>(reader.Get());
    reader.Mark();
    reader.Insert("XY", 2);
    for (int c = reader.Get(); c != InputReader::kEnd; c = reader.Get())
        read += static_cast<char>(c);
    EXPECT_EQ(read, "abcXY<def");
    reader.Rewind();
    EXPECT_EQ(reader.Get(), 'X');
    resource.Close();
}

TEST(TokenizerTest, InsertTextWithoutParseIsDropped)
{
    DocFormater f;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f.InsertText("late", 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "InsertText() : late\n");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("text dropped"), std::string::npos);
    EXPECT_EQ(f.Root(), nullptr);
}
