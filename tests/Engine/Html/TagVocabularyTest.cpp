/*
 * Checks how the text of tags and attributes becomes records and typed values. Tag looks its name
 * up in TagInfo::tagInfos, while TagAttr splits a token into name and value and leaves the value
 * as text. The Read methods convert that text later: the caller passes the attribute name it wants
 * and a variable to fill, and a successful call marks the attribute as read. Error output is
 * captured where a case can print a message, and some of the messages are compared.
 */
#include "Engine/Html/TagAttr.h"
#include "Engine/Html/TagInfo.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(TagVocabularyTest, TableRecordsAndLookupIgnoresCase)
{
    int n = 0;
    // The table ends at a record with a null name, which kCount does not include.
    while (TagInfo::tagInfos[n].name != nullptr)
        n++;
    EXPECT_EQ(n, TagInfo::kCount);
    // Records are pinned by index, so one inserted ahead of these fails here. The leading blank
    // marks the closing form of a tag that has none, as " BR" does for "/br" below.
    EXPECT_STREQ(TagInfo::tagInfos[95].name, " PARAM");
    EXPECT_STREQ(TagInfo::tagInfos[96].name, "/SECTION");
    EXPECT_STREQ(TagInfo::tagInfos[113].name, "/SVG");
    EXPECT_STREQ(TagInfo::tagInfos[115].name, "/OPTGROUP");
    // A known closing tag keeps the slash in its name ("/TABLE"). An unknown one loses it: "/blah"
    // is named "BLAH", and the closing flag alone tells it from "blah".
    const struct {
        const char* written;
        const char* name;
        bool closing;
        bool known;
    } kCases[] = {
        {"b", "B", false, true},
        {"/Table", "/TABLE", true, true},
        {"br", "BR", false, true},
        {"/br", " BR", true, true},
        {"!--", "!--", false, true},
        {"Section", "SECTION", false, true},
        {"s", "S", false, true},
        {"/mark", "/MARK", true, true},
        {"source", "SOURCE", false, true},
        {"blah", "BLAH", false, false},
        {"/blah", "BLAH", true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.written);
        testing::internal::CaptureStderr();
        Tag tag(c.written);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_STREQ(tag.Name(), c.name);
        EXPECT_EQ(tag.closing, c.closing);
        EXPECT_EQ(tag.info != nullptr, c.known);
        if (!c.known) {
            EXPECT_NE(err.find("is unknown"), std::string::npos);
        }
    }
    testing::internal::CaptureStderr();
    // Constructed for its message alone. The tag is still found and marked closing, as the "/br"
    // case shows.
    Tag closingBr("/BR");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR : tag BR was not supposed to be closable\n");
}

// The classes rank table parts from the cell (1) up to the table (4), and 0 means no table part.
// "td" gives 0, so callers must pass names in upper case.
TEST(TagVocabularyTest, TagClassIsCaseSensitive)
{
    const struct {
        const char* name;
        int cls;
    } kCases[] = {{"TABLE", 4}, {"TBODY", 3}, {"THEAD", 3}, {"TFOOT", 3}, {"TR", 2}, {"TD", 1}, {"TH", 1},
        {"td", 0}, {"B", 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(getTagClass(c.name), c.cls);
    }
}

// A known name takes the vocabulary's spelling, so "col" becomes COLSPAN, while an unknown one
// stays as written. A token without a value, "size=" included, has a null name and the whole token
// as its value.
TEST(TagVocabularyTest, AttributeTokensGiveNameAndValue)
{
    const struct {
        const char* token;
        const char* name;   // null: no name
        const char* value;
    } kCases[] = {
        {"href=\"a b\"", "HREF", "a b"},
        {"Width=50%", "WIDTH", "50%"},
        {"col=3", "COLSPAN", "3"},
        {"checked", nullptr, "checked"},
        {"size=", nullptr, "size="},
        {"align='left'", "ALIGN", "left"},
        {"foo=bar", "foo", "bar"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.token);
        TagAttr a(c.token, nullptr);
        if (c.name == nullptr) {
            EXPECT_EQ(a.name, nullptr);
        } else {
            EXPECT_STREQ(a.name, c.name);
        }
        EXPECT_STREQ(a.value.String(), c.value);
        EXPECT_FALSE(a.read);
    }
}

TEST(TagVocabularyTest, ColorDecoding)
{
    // Hex digits are read as one number: "#FFF" is 0x000FFF, which gives red 0, green 15 and blue
    // 255. A name matches by its longest known beginning, so "blueviolet" is not taken for blue
    // but "blueish" is.
    const struct {
        const char* value;
        bool ok;
        rgb_color color;
    } kCases[] = {
        {"#ffcc00", true, {255, 204, 0, 0}},
        {"ffcc00", true, {255, 204, 0, 0}},
        {"Red", true, kRed},
        // The longest name the value starts with.
        {"blueviolet", true, {138, 43, 226, 0}},
        {"blueish", true, kBlue},
        // The reader's own eight keep their values; the HTML and CSS
        // names have theirs.
        {"gray", true, kGray},
        {"grey", true, {128, 128, 128, 0}},
        {"Navy", true, {0, 0, 128, 0}},
        {"teal", true, {0, 128, 128, 0}},
        {"silver", true, {192, 192, 192, 0}},
        {"maroon", true, {128, 0, 0, 0}},
        {"lightgoldenrodyellow", true, {250, 250, 210, 0}},
        {"#FFF", true, {0, 15, 255, 0}},
        {"'#000080", true, {0, 0, 128, 0}},
        {"purpleish", true, {128, 0, 128, 0}},
        {"zzz", false, {}},
        {"", false, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value);
        TagAttr a((std::string("BGCOLOR=") + c.value).c_str(), nullptr);
        // No case expects this color, so it shows that a failed read leaves the caller's value
        // alone.
        rgb_color out = {1, 2, 3, 4};
        testing::internal::CaptureStderr();
        // The name is asked for in lower case although the token has it in capitals: the match
        // ignores case.
        bool ok = a.ReadColor("bgcolor", &out);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(a.read, c.ok);
        if (c.ok) {
            EXPECT_TRUE(out == c.color);
        } else {
            EXPECT_TRUE(out == (rgb_color{1, 2, 3, 4}));
        }
    }
    TagAttr unknown("COLOR=zzz", nullptr);
    rgb_color out;
    testing::internal::CaptureStderr();
    unknown.ReadColor("COLOR", &out);
    // The message ends with the character that stopped the reading and its code, 122 for "z".
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR : TagAttr::ReadColor not a hexa color : zzz z[=122]\n");
    EXPECT_FALSE(unknown.ReadColor("BGCOLOR", &out));   // another attribute's name
}

TEST(TagVocabularyTest, SizesDimensionsAndAlignments)
{
    // The reference counts for percentages alone: 50% of 640 is 320, while "120" stays 120 with a
    // reference of 0. Text without a number still succeeds and gives 0.
    const struct {
        const char* value;
        int reference;
        int out;
        bool percent;
    } kDims[] = {{"50%", 640, 320, true}, {"33%", 100, 33, true}, {"abc", 100, 0, false}, {" -12", 0, -12, false},
        {"120", 0, 120, false}};
    for (const auto& c : kDims) {
        SCOPED_TRACE(c.value);
        TagAttr a((std::string("WIDTH=") + c.value).c_str(), nullptr);
        int out = -99;
        // Starts as the opposite of what is expected, so ReadDim has to write it for plain numbers
        // as well.
        bool percent = !c.percent;
        ASSERT_TRUE(a.ReadDim("WIDTH", &out, &percent, c.reference));
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(percent, c.percent);
        EXPECT_TRUE(a.read);
    }
    // A plus sign is accepted and what follows the digits is ignored.
    TagAttr size("SIZE=+3x", nullptr);
    int n = 0;
    EXPECT_TRUE(size.ReadSize("SIZE", &n));
    EXPECT_EQ(n, 3);

    const struct {
        const char* value;
        bool ok;
        Alignment a;
    } kAligns[] = {{"top", true, kAlignTop}, {"CENTER", true, kAlignCenter}, {"Right", true, kAlignRight},
        {"left", true, kAlignLeft}, {"middle", false, kAlignTop}};
    for (const auto& c : kAligns) {
        SCOPED_TRACE(c.value);
        TagAttr a((std::string("ALIGN=") + c.value).c_str(), nullptr);
        // This is also what "top" gives, so there the returned bool alone tells success from
        // failure.
        Alignment out = kAlignTop;
        EXPECT_EQ(a.ReadAlignment("ALIGN", &out), c.ok);
        EXPECT_EQ(out, c.a);
        EXPECT_EQ(a.read, c.ok);
    }
}
