// data: URLs read as the Fetch Standard reads them (cases from the Web
// Platform Tests' data-urls.json), their size limit, and a Url that holds
// its data from the start without asking the cache.
#include "Engine/Loading/DataUrl.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/Url.h"
#include "Platform/Core/DataIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Copies the whole body out so that it can be compared with a literal. The read's result is not
// looked at: a short read would leave zero bytes at the end of out, and no expected value here has
// those, so the comparison would fail.
std::string Bytes(Resource* r)
{
    std::string out(size_t(r->size), '\0');
    // An empty body is answered without a call to Data().
    if (r->size > 0)
        r->Data()->ReadAt(0, &out[0], out.size());
    return out;
}

}   // namespace

// The word base64 counts only as the last parameter. In "x/x;base64;charset=x,WA" it is not last,
// so the body stays "WA"; with ";base64" once more at the end, WA is decoded: W is 22 and A is 0,
// whose first eight bits are 0x58, "X".
TEST(DataUrlTest, ReadAsTheFetchStandardSays)
{
    // "" type: none could be read, so text/plain in US-ASCII.
    const struct {
        const char* url;
        const char* type;
        // "" beside a type that was read means that no charset is set. So "data:;base64;base64,WA"
        // expects text/plain without a charset, while "data:,X" expects the US-ASCII default.
        const char* charset;
        std::string bytes;
    } kCases[] = {
        {"data:,X", "", "", "X"},
        {"data:,X#X", "", "", "X"},
        {"data:,%FF", "", "", "\xFF"},
        {"data://test/,X", "", "", "X"},
        {"data:text/plain ,X", "text/plain", "", "X"},
        {"data:text/plain%20,X", "text/plain%20", "", "X"},
        {"data:text/plain\f,X", "text/plain%0c", "", "X"},
        {"data:;x=x;charset=x,X", "text/plain", "x", "X"},
        {"data:text/plain;Charset=UTF-8,%C2%B1", "text/plain", "UTF-8", "\xC2\xB1"},
        {"data:IMAGE/gif;CHARSET=x,%C2%B1", "image/gif", "x", "\xC2\xB1"},
        {"data: ,%FF", "", "", "\xFF"},
        {"data:\xE2\x80\xA0/\xE2\x80\xA0,X", "%e2%80%a0/%e2%80%a0", "", "X"},
        {"data:image/png,X X", "image/png", "", "X X"},
        {"data:text/plain;a=\",\",X", "text/plain", "", "\",X"},
        {"data:;base64;base64,WA", "text/plain", "", "X"},
        {"data:x/x;base64;charset=x,WA", "x/x", "x", "WA"},
        {"data:x/x;base64;charset=x;base64,WA", "x/x", "x", "X"},
        {"data:;base64,W%20A", "", "", "X"},
        {"data:; base64,WA", "text/plain", "", "WA"},
        {"data:;base64 ,WA", "", "", "X"},
        {"data:;BASe64,WA", "", "", "X"},
        {"data:;%62ase64,WA", "text/plain", "", "WA"},
        {"data:;charset= x,X", "text/plain", " x", "X"},
        {"data:;charset =x,X", "text/plain", "", "X"},
        {"data:;CHARSET=\"X\",X", "text/plain", "X", "X"},
        // Base64 with and without padding, with white space in it.
        {"data:image/png;base64,iVBO%0A Rw==", "image/png", "", "\x89PNG"},
        {"data:image/png;base64,iVBORw", "image/png", "", "\x89PNG"},
        {"data:image/png;base64,iVBORw0K", "image/png", "", "\x89PNG\r\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.url);
        Url url(c.url, nullptr, false, false);
        // Stops the whole test, not just this case, because the lines below read through the
        // resource pointer.
        ASSERT_TRUE(url.IsValid()) << url.InvalidReason();
        Resource* r = url.GetResource();
        ASSERT_NE(r, nullptr);
        bool none = c.type[0] == '\0';
        EXPECT_STREQ(r->mimeType, none ? "text/plain" : c.type);
        // A null charset is turned into "" first, since EXPECT_STREQ holds a null pointer and an
        // empty string to be different.
        EXPECT_STREQ(r->charset ? r->charset : "", none ? "US-ASCII" : c.charset);
        EXPECT_EQ(Bytes(r), c.bytes);
        // Found without the cache: nothing was queued or fetched.
        EXPECT_EQ(url.GetIfAvail(), r);
    }
}

// The base64 cases fail in different ways: "W" is six bits, too few for a byte, "W!==" has a
// character outside the alphabet, and "=" is padding with nothing before it. The long one is good
// until its last character, so the error is found only at the end of the data.
TEST(DataUrlTest, DataThatCannotBeReadMakesTheLocationInvalid)
{
    const struct {
        std::string url;
        const char* reason;
    } kCases[] = {
        {"data:text/html", "data: URL without a \",\" before its data"},
        {"data:;base64,W", "data: URL whose base64 cannot be decoded"},
        {"data:;base64,W!==", "data: URL whose base64 cannot be decoded"},
        {"data:;base64,=", "data: URL whose base64 cannot be decoded"},
        {"data:image/png;base64," + std::string(20000, 'A') + "!", "data: URL whose base64 cannot be decoded"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(DataUrl::Abbreviated(c.url));
        // The capture must be open before the Url is built, because the constructor itself writes
        // the message. It is closed again in each round, as only one capture of standard error can
        // be open at a time.
        testing::internal::CaptureStderr();
        Url url(c.url.c_str(), nullptr, true, true);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(url.IsValid());
        EXPECT_STREQ(url.InvalidReason(), c.reason);
        EXPECT_EQ(url.GetResource(), nullptr);
        // One line, which does not repeat a long location whole.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_LT(err.size(), 300u);
    }
}

TEST(DataUrlTest, DataIsHeldToThePictureLimit)
{
    DataUrlBody body;
    const char* why = nullptr;
    // The limit is for the data alone: this location is six characters longer than kMaxBytes, for
    // its "data:,", and is still read.
    std::string url = "data:," + std::string(size_t(DataUrl::kMaxBytes), 'x');
    ASSERT_TRUE(DataUrl::Read(url, &body, &why));
    EXPECT_EQ(int64_t(body.bytes.size()), DataUrl::kMaxBytes);
    url += "x";
    EXPECT_FALSE(DataUrl::Read(url, &body, &why));
    EXPECT_STREQ(why, "data: URL too large");
    // Base64 counts for what it decodes to.
    std::string base64 = "data:;base64," + std::string(size_t(DataUrl::kMaxBytes + 3) / 3 * 4, 'A');
    // The count above rounds up to one group of four characters past the limit. Were the limit 10,
    // it would give 13 / 3 = 4 groups, 16 characters that decode to 12 bytes. The result is always
    // one to three bytes too many.
    EXPECT_FALSE(DataUrl::Read(base64, &body, &why));
    EXPECT_STREQ(why, "data: URL too large");
}
