// Which encoding a page is read in (a byte-order mark, the HTTP charset, a
// META, the bytes themselves, the user's choices) and the text it becomes.
#include "Engine/Html/DocEncoding.h"
#include "Engine/Reader/DocFormater.h"
#include "Platform/Core/TextConversion.h"
#include "tests/Engine/Html/HtmlTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// "日本語のページです。ソ表" in three Japanese encodings; ソ and 表 end in
// 0x5C in Shift-JIS, and the ISO-2022-JP form holds a "<" inside its kanji.
const char kEucJp[] = "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xA5\xDA\xA1\xBC\xA5\xB8\xA4\xC7\xA4\xB9\xA1\xA3\xA5\xBD\xC9\xBD";
const char kShiftJis[] = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x79\x81\x5B\x83\x57\x82\xC5\x82\xB7\x81\x42\x83\x5C\x95\x5C";
// The bytes 1B 24 42 switch to two-byte characters and 1B 28 42 switch back to ASCII. Between them
// the pair 21 3C holds the 0x3C that equals "<", so the text has to be decoded before tags are
// looked for, or a tag would open in the middle of the sentence.
const char kIso2022Jp[] = "\x1B\x24\x42\x46\x7C\x4B\x5C\x38\x6C\x24\x4E\x25\x5A\x21\x3C\x25\x38\x24\x47\x24\x39\x21\x23"
                          "\x25\x3D\x49\x3D\x1B\x28\x42";
// The single quotes are the ones ElementList puts around a run. The sentence has no ASCII blank,
// so it must come out as one run.
const char kJapaneseText[] = "'日本語のページです。ソ表'";

// Sets the preferred encoding for one scope. Pref::Default is shared by all tests in the process,
// so the old value has to come back or later cases would be read with this one's preference.
class PreferredEncoding {
public:
    // The old value is saved in the initializer list, which runs before the body overwrites it.
    explicit PreferredEncoding(int e) : saved(Pref::Default.Encoding()) { Pref::Default.SetEncoding(e); }
    ~PreferredEncoding() { Pref::Default.SetEncoding(saved); }

private:
    int saved;
};

// What one parse left behind, copied out because the DocFormater is gone when Parse returns.
struct Parsed {
    std::string list;
    uint32_t encoding;
    DocEncoding::Source source;
};

// Reads bytes as a page and reports its elements with the encoding used and what decided it. A
// null charset stands for a response that names none, and chosen is -1 when the user picked
// nothing for this page. The bytes come as a std::string so that the zero bytes of UTF-16 pages
// are kept.
Parsed Parse(const std::string& bytes, const char* charset, int32_t chosen, int preference)
{
    // Both guards are declared before the formater and so are destroyed after it; the returned
    // values are also built while they still hold.
    PreferredEncoding preferred(preference);
    // Without the ends browsers imply, the expected lists name just the tags written in the page.
    BuiltInStyles builtIn;
    MemoryResource resource;
    FillResource(resource, bytes);
    // The charset and the user's choice are inputs of the decision, so both are set before
    // parse_html starts reading.
    resource.SetCharset(charset);
    DocFormater f;
    f.SetChosenEncoding(chosen);
    // Google Test allows one capture per stream at a time, so each capture is ended below before
    // the next case starts its own.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f.parse_html(&resource);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return {ElementList(f), f.Encoding(), f.EncodingSource()};
}

}   // namespace

// Pins which source wins when several speak. The user's choice beats mark, header and META; a mark
// beats the header; the header beats a META; text that is valid UTF-8 beats the preference. A
// header label that is not known is passed over, and the META decides.
TEST(EncodingTest, WhereThePageEncodingComesFrom)
{
    using S = DocEncoding;
    const char* kMetaLatin = "<meta charset=\"iso-8859-1\">";
    // The 1100 blanks push the META beyond the first 1024 bytes, where it no longer counts for the
    // encoding though it still becomes an element. The bytes then decide: C3 A9 is valid UTF-8, so
    // the source is kUtf8Text.
    const std::string kFarMeta = std::string(1100, ' ') + "<meta charset=iso-8859-1>";
    const struct {
        const char* name;
        // A hex escape takes every hex digit that follows, so a literal is split where the next
        // letter is one, as between "\xBF" and "caf". The UTF-16 pages give their length, 10,
        // because a zero byte would otherwise end them.
        std::string bytes;
        const char* charset;   // of the HTTP Content-Type
        // 0 is a real choice and differs from -1. With 0 over a utf-8 META, the bytes C3 A9 are
        // read as two characters and become C3 83 C2 A9.
        int32_t chosen;        // from the menu for this page
        int preference;        // the menu's choice for pages that say nothing
        // Broken input costs one U+FFFD (EF BF BD) and no more: in "a\xC3(b" the "(" after the
        // stray lead byte survives, and a character cut off by the end of the page gives a single
        // mark.
        std::string list;
        // 0 goes with choice or preference 0. With preference 0 the byte 0x80 still becomes the
        // euro sign, as in Windows-1252.
        uint32_t encoding;
        DocEncoding::Source source;
    } kCases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF" "caf\xC3\xA9", nullptr, -1, 0, "'caf\xC3\xA9'", B_UTF8_CONVERSION,
            S::kByteOrderMark},
        {"UTF-16 mark", std::string("\xFF\xFE" "c\0a\0f\0\xE9\0", 10), nullptr, -1, 0, "'caf\xC3\xA9'",
            B_UTF16LE_CONVERSION, S::kByteOrderMark},
        {"UTF-16BE mark", std::string("\xFE\xFF\0<\0b\0>\0x", 10), nullptr, -1, 0, "B 'x'", B_UTF16BE_CONVERSION,
            S::kByteOrderMark},
        {"mark before header", "\xEF\xBB\xBF" "caf\xC3\xA9", "iso-8859-1", -1, 0, "'caf\xC3\xA9'", B_UTF8_CONVERSION,
            S::kByteOrderMark},
        {"header", "caf\xE9", "ISO-8859-1", -1, 0, "'caf\xC3\xA9'", B_MS_WINDOWS_CONVERSION, S::kHttpHeader},
        {"header before META", std::string(kMetaLatin) + "caf\xC3\xA9", "utf-8", -1, 0, "META 'caf\xC3\xA9'",
            B_UTF8_CONVERSION, S::kHttpHeader},
        {"unknown header label", std::string(kMetaLatin) + "caf\xE9", "x-nonsense", -1, 0, "META 'caf\xC3\xA9'",
            B_MS_WINDOWS_CONVERSION, S::kMeta},
        {"META charset", std::string(kMetaLatin) + "caf\xE9", nullptr, -1, 0, "META 'caf\xC3\xA9'",
            B_MS_WINDOWS_CONVERSION, S::kMeta},
        {"META http-equiv", "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">\xCF\xF0\xE8",
            nullptr, -1, 0, "META '\xD0\x9F\xD1\x80\xD0\xB8'", B_MS_WINDOWS_1251_CONVERSION, S::kMeta},
        {"META content without http-equiv", "<meta content=\"text/html; charset=koi8-r\">\xF0", nullptr, -1, 0,
            "META '\xC3\xB0'", 0, S::kPreference},
        {"META in a comment", "<!-- <meta charset=koi8-r> -->\xF0", nullptr, -1, 0, "!-- '\xC3\xB0'", 0,
            S::kPreference},
        {"META past 1024 bytes", kFarMeta + "caf\xC3\xA9", nullptr, -1, 0, "META 'caf\xC3\xA9'", B_UTF8_CONVERSION,
            S::kUtf8Text},
        {"valid UTF-8 stays UTF-8", "caf\xC3\xA9 \xE2\x80\x94", nullptr, -1, 16, "'caf\xC3\xA9' '\xE2\x80\x94'",
            B_UTF8_CONVERSION, S::kUtf8Text},
        {"Western is Windows-1252", "caf\xE9 \x80 \x93x\x94", nullptr, -1, 0,
            "'caf\xC3\xA9' '\xE2\x82\xAC' '\xE2\x80\x9Cx\xE2\x80\x9D'", 0, S::kPreference},
        {"the preference", "\xF0\xD2\xC9\xD7\xC5\xD4", nullptr, -1, 16, "'\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82'",
            B_KOI8R_CONVERSION, S::kPreference},
        {"chosen over META", std::string("<meta charset=utf-8>") + "caf\xC3\xA9", nullptr, 0, 15,
            "META 'caf\xC3\x83\xC2\xA9'", 0, S::kChosen},
        {"chosen over header and mark", "\xEF\xBB\xBF\xF0", "utf-8", 16, 0,
            "'\xD0\x9E\xE2\x95\xA9\xC2\xA9\xD0\x9F'", B_KOI8R_CONVERSION, S::kChosen},
        // Pages in Japanese.
        {"EUC-JP", std::string("<meta http-equiv=content-type content='text/html;charset=EUC-JP'>") + kEucJp, nullptr,
            -1, 0, std::string("META ") + kJapaneseText, B_EUC_CONVERSION, S::kMeta},
        {"Shift-JIS", kShiftJis, "Shift_JIS", -1, 0, kJapaneseText, B_SJIS_CONVERSION, S::kHttpHeader},
        {"ISO-2022-JP", kIso2022Jp, "iso-2022-jp", -1, 0, kJapaneseText, B_JIS_CONVERSION, S::kHttpHeader},
        // Bytes that are no character of the encoding.
        {"broken UTF-8", "a\xC3(b \xE2\x82", "utf-8", -1, 0, "'a\xEF\xBF\xBD(b' '\xEF\xBF\xBD'", B_UTF8_CONVERSION,
            S::kHttpHeader},
        {"broken Shift-JIS", "a\xA0" "b", "shift_jis", -1, 0, "'a\xEF\xBF\xBD" "b'", B_SJIS_CONVERSION, S::kHttpHeader},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Parsed p = Parse(c.bytes, c.charset, c.chosen, c.preference);
        EXPECT_EQ(p.list, c.list);
        // Encoding and source are checked apart, since one encoding can have several sources: a
        // mark, a header and plain valid text can all give B_UTF8_CONVERSION.
        EXPECT_EQ(p.encoding, c.encoding);
        EXPECT_EQ(p.source, c.source);
    }
}

TEST(EncodingTest, CharactersCutBetweenReadsAreWhole)
{
    // The decoder reads the resource 8192 bytes at a time and hands the
    // reader 1000 at a time: characters of two and three bytes land across
    // both edges.
    const struct {
        // For the three-byte unit, 8192 = 2730 * 3 + 2, so the first read ends after the second
        // byte of a character.
        const char* charset;
        std::string unit;   // one character
        std::string utf8;
    } kCases[] = {
        {"euc-jp", "\xC6\xFC", "日"},
        {"shift_jis", "\x83\x5C", "ソ"},
        {"utf-8", "\xE2\x80\x94", "\xE2\x80\x94"},
        {"utf-16le", std::string("\x14\x20", 2), "\xE2\x80\x94"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.charset);
        std::string bytes, want;
        for (int i = 0; i < 9000; i++) {
            bytes += c.unit;
            want += c.utf8;
        }
        Parsed p = Parse(bytes, c.charset, -1, 0);
        EXPECT_EQ(p.list, "'" + want + "'");
    }
    // The shift state of ISO-2022-JP holds over the edges too.
    std::string jis = "\x1B$B";
    std::string want;
    for (int i = 0; i < 9000; i++) {
        // "F|" is the pair 46 7C, the first character of kIso2022Jp. After the three escape bytes,
        // the first 8192 bytes hold 4094 whole pairs and one "F", so the edge cuts a pair. A
        // decoder that fell back to ASCII there would give the letters themselves.
        jis += "F|";
        want += "日";
    }
    jis += "\x1B(B";
    EXPECT_EQ(Parse(jis, "iso-2022-jp", -1, 0).list, "'" + want + "'");
}

// ForLabel turns a label into an encoding, ignoring case and blanks around it. Some labels give a
// wider relative: latin1 and US-ASCII are read as Windows text, gb2312 as GB18030.
TEST(EncodingTest, LabelsAndDeclarations)
{
    const struct {
        const char* label;
        bool known;
        uint32_t encoding;
    } kLabels[] = {
        {"UTF-8", true, B_UTF8_CONVERSION}, {" utf8 ", true, B_UTF8_CONVERSION},
        {"latin1", true, B_MS_WINDOWS_CONVERSION}, {"US-ASCII", true, B_MS_WINDOWS_CONVERSION},
        {"iso-8859-9", true, B_MS_WINDOWS_1254_CONVERSION}, {"Windows-31J", true, B_SJIS_CONVERSION},
        {"gb2312", true, B_GB18030_CONVERSION}, {"ks_c_5601-1987", true, B_EUC_KR_CONVERSION},
        {"utf-7", false, 0}, {"", false, 0},
    };
    for (const auto& l : kLabels) {
        SCOPED_TRACE(l.label);
        uint32_t e = 0;
        EXPECT_EQ(DocEncoding::ForLabel(l.label, &e), l.known);
        // For an unknown label just the false result is promised; the value left in e is not
        // checked.
        if (l.known) {
            EXPECT_EQ(e, l.encoding);
        }
    }
    // FromMeta returns the label as written, "EUC-JP" in capitals, without asking whether it is
    // known. A META inside another tag's attribute value is passed over, content counts only with
    // a matching http-equiv, and a tag cut off by the end gives an empty label.
    const struct {
        const char* html;
        const char* label;
    } kMetas[] = {
        {"<meta charset=utf-8>", "utf-8"},
        {"<meta charset='koi8-r'/>", "koi8-r"},
        {"<META http-equiv=Content-Type content=\"text/html; charset=EUC-JP\">", "EUC-JP"},
        {"<meta content=\"text/html;charset=big5\" http-equiv=\"content-type\">", "big5"},
        {"<title a='<meta charset=x>'>t</title><meta charset=y>", "y"},
        {"<meta name=charset content=utf-8>", ""},
        {"<meta charset=", ""},
    };
    for (const auto& m : kMetas) {
        SCOPED_TRACE(m.html);
        EXPECT_EQ(DocEncoding::FromMeta(m.html, std::strlen(m.html)), m.label);
    }
}
