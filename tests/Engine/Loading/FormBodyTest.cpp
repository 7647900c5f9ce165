// The bodies a form's entries are sent as: urlencoded, multipart/form-data
// against a body written out by hand, text/plain, and the ENCTYPE words.
#include "Engine/Loading/FormBody.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A plain control's entry; the members for files keep their defaults.
FormEntry Text(const char* name, const std::string& value)
{
    FormEntry e;
    e.name = name;
    e.value = value;
    return e;
}

// For a file, value holds the file's name and bytes its content. The content is a std::string so
// that it can hold zero bytes.
FormEntry File(const char* name, const char* fileName, const char* type, const std::string& bytes)
{
    FormEntry e;
    e.name = name;
    e.value = fileName;
    e.file = true;
    e.contentType = type;
    e.bytes = bytes;
    return e;
}

}   // namespace

// Line breaks are made CRLF before they are escaped, so "\n", "\r" and "\r\n" each give one
// %0D%0A. A space becomes "+", and a real plus sign %2B, or the two could not be told apart. An
// empty value keeps its "=".
TEST(FormBodyTest, UrlencodedAsTheHtmlStandardSerialises)
{
    const struct {
        std::vector<FormEntry> entries;
        const char* body;
    } kCases[] = {
        {{Text("q", "two words"), Text("go", "")}, "q=two+words&go="},
        {{Text("a&b=c", "x+y%z"), Text("e", "caf\xC3\xA9")}, "a%26b%3Dc=x%2By%25z&e=caf%C3%A9"},
        {{Text("t", "one\ntwo\rthree\r\nfour")}, "t=one%0D%0Atwo%0D%0Athree%0D%0Afour"},
        {{Text("safe", "*-._~!'()")}, "safe=*-._%7E%21%27%28%29"},
        {{File("f", "a b.txt", "text/plain", "bytes")}, "f=a+b.txt"},   // a file by its name only
        {{}, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(FormBody::Urlencoded(c.entries), c.body);
    }
}

// Text values get CRLF line breaks, while a file's bytes must arrive unchanged. Quotes and line
// breaks in names are escaped as %22, %0D and %0A; left as they are, they would end the quoted
// name or the header line early.
TEST(FormBodyTest, MultipartIsTheBodyRfc7578Describes)
{
    std::vector<FormEntry> entries = {
        Text("title", "Two\nlines"),
        Text("na\"me\r\n", "v"),
        File("upload", "notes \"1\".txt", "text/plain", std::string("line\r\n\0binary\xFF", 14)),
        File("empty", "", "", ""),
    };
    // The file's content is joined from two pieces, because its zero byte would end a literal
    // given without a length. The piece with a length is 8 bytes: the zero, "binary" and FF.
    const std::string expected = std::string(
        "--BOUNDARY\r\n"
        "Content-Disposition: form-data; name=\"title\"\r\n"
        "\r\n"
        "Two\r\nlines\r\n"
        "--BOUNDARY\r\n"
        "Content-Disposition: form-data; name=\"na%22me%0D%0A\"\r\n"
        "\r\n"
        "v\r\n"
        "--BOUNDARY\r\n"
        "Content-Disposition: form-data; name=\"upload\"; filename=\"notes %221%22.txt\"\r\n"
        "Content-Type: text/plain\r\n"
        "\r\n"
        "line\r\n") + std::string("\0binary\xFF", 8) + "\r\n"
        "--BOUNDARY\r\n"
        "Content-Disposition: form-data; name=\"empty\"; filename=\"\"\r\n"
        "Content-Type: application/octet-stream\r\n"
        "\r\n"
        "\r\n"
        "--BOUNDARY--\r\n";
    EXPECT_EQ(FormBody::Multipart(entries, "BOUNDARY"), expected);
    // With no entries, only the closing delimiter is left.
    EXPECT_EQ(FormBody::Multipart({}, "B"), "--B--\r\n");
    EXPECT_EQ(FormBody::ContentType(FormBody::kMultipart, "BOUNDARY"), "multipart/form-data; boundary=BOUNDARY");
}

TEST(FormBodyTest, TextPlainAndTheEncodingWords)
{
    // Nothing is escaped in this form: the space stays, and the line break inside a value looks
    // just like the end of an entry. A file is sent by its name only.
    EXPECT_EQ(FormBody::TextPlain({Text("a", "x y"), Text("t", "1\n2"), File("f", "p.png", "image/png", "data")}),
        "a=x y\r\nt=1\r\n2\r\nf=p.png\r\n");
    const struct {
        // Null stands for a form without the attribute.
        const char* enctype;
        FormBody::Encoding encoding;
    } kWords[] = {
        {nullptr, FormBody::kUrlencoded}, {"", FormBody::kUrlencoded}, {"application/x-www-form-urlencoded", FormBody::kUrlencoded},
        {" Multipart/Form-Data ", FormBody::kMultipart}, {"TEXT/PLAIN", FormBody::kTextPlain},
        {"multipart/form-data; charset=x", FormBody::kUrlencoded}, {"text/html", FormBody::kUrlencoded},
    };
    for (const auto& w : kWords) {
        SCOPED_TRACE(w.enctype ? w.enctype : "(none)");
        // Case and outer blanks do not matter, but the rest must match whole:
        // "multipart/form-data; charset=x" is no known word and falls back to urlencoded, as
        // text/html does.
        EXPECT_EQ(FormBody::EncodingOf(w.enctype), w.encoding);
    }
}

TEST(FormBodyTest, BoundariesOccurInNoEntry)
{
    std::string first = FormBody::NewBoundary({});
    // Entries that hold the boundary just made: the next one differs and
    // occurs in none of them.
    std::vector<FormEntry> entries = {Text(first.c_str(), first), File("f", "x", "", "--" + first)};
    // A boundary found inside an entry would end that part early at the receiver, so the entries
    // have to be searched before one is chosen. The old boundary stands in a name, in a value and,
    // after "--", in a file's bytes.
    std::string next = FormBody::NewBoundary(entries);
    EXPECT_NE(next, first);
    for (const FormEntry& e : entries) {
        EXPECT_EQ(e.name.find(next), std::string::npos);
        EXPECT_EQ(e.bytes.find(next), std::string::npos);
    }
    // A boundary is at most 70 characters of the set RFC 2046 allows.
    EXPECT_LE(next.size(), 70u);
    // Letters, digits and hyphens need no quotes in a header parameter, so ContentType can write
    // the boundary bare.
    EXPECT_EQ(next.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-"), std::string::npos);
}
