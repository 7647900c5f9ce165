// Answers without a type, typed by their first bytes as the MIME Sniffing
// Standard's tables say, and what a navigation makes of an answer by its
// type: HTML only from the HTML signatures, never from a picture, an
// archive or bytes that are binary.
#include "Engine/Loading/MimeSniff.h"
#include "Engine/Loading/PageKind.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The byte count goes along with the pointer, so a NUL inside the string is sniffed like another
// byte and does not end it.
std::string Sniff(const std::string& bytes)
{
    return MimeSniff::UnknownType(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// A null type, charset or disposition stands for a header the answer did not have. KindOfAnswer
// takes charset before disposition; this helper swaps the two so that rows with a disposition and
// no charset can leave the last argument out.
PageKind Kind(const char* type, const std::string& bytes, const char* disposition = nullptr,
    const char* charset = nullptr)
{
    return KindOfAnswer(type, charset, disposition, reinterpret_cast<const unsigned char*>(bytes.data()),
        bytes.size());
}

}   // namespace

TEST(MimeSniffTest, UnknownTypesByTheirSignatures)
{
    // The length is given because a literal alone would end at the first NUL, after the 8
    // signature bytes, and lose the chunk header up to IHDR.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // A row's bytes are a std::string so that NULs can be part of them where a length is given. A
    // row written as a bare literal ends at its first NUL: "BM\x3a\0" reaches the sniffer as three
    // bytes and is still image/bmp, since the first two decide.
    const struct {
        std::string bytes;
        const char* type;
    } kCases[] = {
        // The HTML signatures: any case, after white space, ended by a blank or ">".
        {"<!DOCTYPE html><p>x", "text/html"},
        {"\t\r\n <!doctype HTML>", "text/html"},
        {"<html>", "text/html"},
        {"<HEAD ", "text/html"},
        {"<script>alert(1)</script>", "text/html"},
        {"<iframe src=x>", "text/html"},
        {"<h1>T", "text/html"},
        {"<div>", "text/html"},
        {"<font size=2>", "text/html"},
        {"<table>", "text/html"},
        {"<a href=x>", "text/html"},
        {"<style>", "text/html"},
        {"<title>", "text/html"},
        {"<b>bold", "text/html"},
        {"<body>", "text/html"},
        {"<br>", "text/html"},
        {"<p>text", "text/html"},
        {"<!-- x -->", "text/html"},
        // A signature decides before any binary byte after it is looked at.
        {std::string("<!DOCTYPE html><p>x\x01\x90", 21), "text/html"},
        // Not HTML: no tag-terminating byte, another tag, text before it.
        {"<htmlx>", "text/plain"},
        {"<p", "text/plain"},
        {"<span>x</span>", "text/plain"},
        {"hello <p>world", "text/plain"},
        {"<?xml version=\"1.0\"?>", "text/xml"},
        {"%PDF-1.7", "application/pdf"},
        {"%!PS-Adobe-3.0", "application/postscript"},
        {std::string("\xEF\xBB\xBF<p>x", 6), "text/plain"},
        {std::string("\xFF\xFE<\0p\0", 6), "text/plain"},
        // Pictures, audio and video, archives.
        {png, "image/png"},
        {"GIF89a\x01\0\x01\0", "image/gif"},
        {"GIF87a", "image/gif"},
        {"\xFF\xD8\xFF\xE0", "image/jpeg"},
        {"BM\x3a\0", "image/bmp"},
        {std::string("\0\0\1\0\1\0", 6), "image/x-icon"},
        {std::string("RIFF\x24\0\0\0WEBPVP8 ", 16), "image/webp"},
        {std::string("RIFF\x24\0\0\0WAVEfmt ", 16), "audio/wave"},
        {"ID3\x03", "audio/mpeg"},
        {std::string("OggS\0\2", 6), "application/ogg"},
        {std::string("\0\0\0\x18" "ftypmp42\0\0\0\0mp42isom", 24), "video/mp4"},
        {std::string("\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\x82\x84webm", 16), "video/webm"},
        {std::string("\x1F\x8B\x08\0", 4), "application/x-gzip"},
        {std::string("PK\x03\x04\x14\0", 6), "application/zip"},
        // Text, or bytes that are not.
        {"just words", "text/plain"},
        {"", "text/plain"},
        {std::string("abc\0def", 7), "application/octet-stream"},
        {"text then \x1B[31m, an escape", "text/plain"},
        {"text then \x1A", "application/octet-stream"},
    };
    // Rows near each other differ in the one thing that decides. "<p>text" is HTML while "<p" has
    // no byte that ends the tag and stays text, and an escape byte 0x1B still counts as text while
    // 0x1A makes the answer binary.
    for (const auto& c : kCases) {
        // The rows have no names, so a failure is told by the bytes themselves.
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Sniff(c.bytes), c.type);
    }
}

// Both inputs put the deciding bytes exactly at index kHeaderBytes, the first position that is not
// looked at, so a limit that is one byte too long would fail here.
TEST(MimeSniffTest, OnlyTheFirstBytesCount)
{
    // Spaces are what a signature may follow, so the skipping runs through the whole header and
    // has to stop at its end instead of going on to the tag.
    std::string late(MimeSniff::kHeaderBytes, ' ');
    late += "<html>";
    EXPECT_EQ(Sniff(late), "text/plain") << "the signature must start within the header";
    // The same NUL inside the header would give application/octet-stream, as the "abc\0def" row of
    // the table above shows.
    std::string binaryLate(MimeSniff::kHeaderBytes, 'a');
    binaryLate += '\0';
    EXPECT_EQ(Sniff(binaryLate), "text/plain");
}

// Three inputs compete here. The disposition is asked first, then a declared type, and the bytes
// count when there is no usable type or when the type is one of the plain text values that servers
// send by default.
TEST(MimeSniffTest, TheTypeDecidesWhatANavigationMakesOfAnAnswer)
{
    // The markup holds a script, so a row that wrongly came out as kHtml would stand for a script
    // that runs from a picture or a download.
    const std::string html = "<html><script>document.write('ran')</script>";
    // The bare signature of 8 bytes is enough to be known as a PNG; no chunk has to follow.
    const std::string png("\x89PNG\r\n\x1a\n", 8);
    // For type, null is a missing header, and "" and "unknown/unknown" are treated the same way.
    // The last three rows all declare text/plain: NUL bytes turn it into a download and a PNG
    // signature into a picture, but markup stays text, because a declared text type is not raised
    // to HTML.
    const struct {
        const char* name;
        const char* type;
        std::string bytes;
        const char* disposition;
        const char* charset;
        PageKind kind;
    } kCases[] = {
        {"html", "text/html", html, nullptr, nullptr, PageKind::kHtml},
        {"html with parameters", "Text/HTML ; charset=utf-8", html, nullptr, nullptr, PageKind::kHtml},
        {"xhtml", "application/xhtml+xml", html, nullptr, nullptr, PageKind::kHtml},
        // Typed as no page: markup inside never becomes one.
        {"png holding markup", "image/png", html, nullptr, nullptr, PageKind::kPicture},
        {"gif holding markup", "image/gif", html, nullptr, nullptr, PageKind::kPicture},
        {"octet-stream holding markup", "application/octet-stream", html, nullptr, nullptr, PageKind::kDownload},
        {"javascript holding markup", "application/javascript", html, nullptr, nullptr, PageKind::kDownload},
        {"svg", "image/svg+xml", "<svg/>", nullptr, nullptr, PageKind::kPicture},
        {"a picture it does not draw", "image/x-xcf", "gimp xcf", nullptr, nullptr, PageKind::kDownload},
        {"pdf", "application/pdf", "%PDF-", nullptr, nullptr, PageKind::kDownload},
        {"zip", "application/zip", "PK", nullptr, nullptr, PageKind::kDownload},
        {"audio", "audio/ogg", "OggS", nullptr, nullptr, PageKind::kDownload},
        {"video", "video/mp4", "", nullptr, nullptr, PageKind::kDownload},
        {"csv", "text/csv", "a,b", nullptr, nullptr, PageKind::kText},
        {"json", "application/json", "{}", nullptr, nullptr, PageKind::kText},
        {"plain text with markup", "text/plain; charset=windows-1252", html, nullptr, "windows-1252",
            PageKind::kText},
        // The disposition wins over any type; "inline" and an invalid value do not.
        {"html attachment", "text/html", html, "attachment; filename=a.html", nullptr, PageKind::kDownload},
        {"unknown disposition type", "text/html", html, "foobar", nullptr, PageKind::kDownload},
        {"inline", "text/html", html, "inline; filename=a.html", nullptr, PageKind::kHtml},
        {"disposition without a type", "text/html", html, "filename=a.html", nullptr, PageKind::kHtml},
        // Untyped: the bytes tell, and never a picture or a binary as HTML.
        {"untyped html", nullptr, html, nullptr, nullptr, PageKind::kHtml},
        {"unknown/unknown html", "unknown/unknown", "<p>x", nullptr, nullptr, PageKind::kHtml},
        {"untyped png", nullptr, png, nullptr, nullptr, PageKind::kPicture},
        {"untyped text", "", "words", nullptr, nullptr, PageKind::kText},
        {"untyped binary", nullptr, std::string("\0\1<html>", 8), nullptr, nullptr, PageKind::kDownload},
        {"untyped pdf", nullptr, "%PDF-1.4", nullptr, nullptr, PageKind::kDownload},
        {"untyped xml", nullptr, "<?xml version='1.0'?><a/>", nullptr, nullptr, PageKind::kText},
        // text/plain as servers send everything: binary bytes make it a download.
        {"default text/plain, binary", "text/plain", std::string("\0\1\2", 3), nullptr, nullptr,
            PageKind::kDownload},
        {"default text/plain, a png", "text/plain", png, nullptr, "ISO-8859-1", PageKind::kPicture},
        {"default text/plain, markup", "text/plain", html, nullptr, "UTF-8", PageKind::kText},
    };
    // The row's name is traced here, since many rows share the same bytes and those would not tell
    // them apart.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Kind(c.type, c.bytes, c.disposition, c.charset), c.kind);
    }
    // KindNeedsBytes tells whether the headers alone settle the kind, before a body is there. A
    // PDF is a download by its type, and an attachment is one even with no type.
    EXPECT_FALSE(KindNeedsBytes("application/pdf", nullptr, nullptr));
    EXPECT_FALSE(KindNeedsBytes(nullptr, nullptr, "attachment"));
    // "inline" settles nothing, so an answer without a type still has to wait for its first bytes.
    EXPECT_TRUE(KindNeedsBytes(nullptr, nullptr, "inline"));
    EXPECT_TRUE(KindNeedsBytes("notype", nullptr, nullptr)) << "the cache log's word for none";
}
