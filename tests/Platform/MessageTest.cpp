/*
 * Checks the typed message container and its flat byte format. One sample covering many field
 * types is built, then compared field by field after copying, flattening and streaming, so a loss
 * on any of those routes shows in the same checks. The second half edits flat bytes by truncation,
 * random changes and chosen header words, and expects reading to fail cleanly or give a usable
 * message. Bad arguments and bad bytes have separate error codes. Several tests depend on exact
 * byte offsets, so a change of format means updating them.
 */
#include "Platform/Core/Message.h"

#include "Platform/Core/DataIO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A flattenable of its own type code, to check that flat values keep it.
class Colour : public BFlattenable {
public:
    // The three bytes are the whole flat form, in the order r, g, b.
    uint8 r = 0, g = 0, b = 0;
    bool IsFixedSize() const override { return true; }
    type_code TypeCode() const override { return FourCC("COLR"); }
    ssize_t FlattenedSize() const override { return 3; }
    status_t Flatten(void* buffer, ssize_t size) const override
    {
        // A larger buffer is accepted when writing, while Unflatten insists on exactly 3 bytes.
        if (size < 3)
            return B_BAD_VALUE;
        uint8* out = static_cast<uint8*>(buffer);
        out[0] = r;
        out[1] = g;
        out[2] = b;
        return B_OK;
    }
    status_t Unflatten(type_code code, const void* buffer, ssize_t size) override
    {
        // Both checks come before any assignment, so a rejected value leaves the colour as it was.
        // TypeCode is virtual, so a subclass with another code refuses this type's data.
        if (code != TypeCode() || size != 3)
            return B_BAD_DATA;
        const uint8* in = static_cast<const uint8*>(buffer);
        r = in[0];
        g = in[1];
        b = in[2];
        return B_OK;
    }
};

// A message with a field of every type, two values in some.
BMessage MakeSample()
{
    BMessage message(FourCC("pref"));
    message.AddString("name", "Velnor");
    message.AddString("name", "second");
    message.AddInt8("i8", -8);
    message.AddInt16("i16", -1600);
    message.AddInt32("i32", 0x12345678);
    message.AddInt64("i64", -(int64(1) << 40));
    message.AddBool("flag", true);
    message.AddFloat("float", 1.5f);
    message.AddDouble("double", -2.25);
    // Static, so the address stays valid after the function returns. The message stores only the
    // pointer, not what it points to.
    static int anchor;
    message.AddPointer("ptr", &anchor);
    message.AddRect("frame", BRect(10, 30, 610, 430));
    message.AddPoint("where", BPoint(3, 4));
    // Zero bytes at the start and 0xFF at the end catch code that treats data as text or
    // mishandles the sign of char.
    const char raw[] = {0, 1, 2, 3, char(0xFF)};
    message.AddData("raw", B_RAW_TYPE, raw, sizeof raw);
    // A null pointer is accepted together with size 0, and the empty value still counts as
    // present.
    message.AddData("empty", B_RAW_TYPE, nullptr, 0);
    entry_ref ref("/boot/home/file.html");
    message.AddRef("refs", &ref);
    BMessage inner(FourCC("innr"));
    inner.AddString("url", "http://example.com/");
    BMessage innermost(7);
    innermost.AddBool("deep", false);
    // A nested message is copied in, so the locals here may go out of scope once the sample is
    // returned.
    inner.AddMessage("child", &innermost);
    message.AddMessage("inner", &inner);
    Colour colour;
    colour.r = 1;
    colour.g = 2;
    colour.b = 3;
    message.AddFlat("colour", &colour);
    return message;
}

// An ASSERT that fails in here leaves only this helper. The calling test carries on with its next
// line.
void ExpectSample(const BMessage& message)
{
    EXPECT_EQ(message.what, FourCC("pref"));
    const char* text = nullptr;
    ASSERT_EQ(message.FindString("name", &text), B_OK);
    EXPECT_STREQ(text, "Velnor");
    ASSERT_EQ(message.FindString("name", 1, &text), B_OK);
    EXPECT_STREQ(text, "second");
    int8 i8 = 0;
    int16 i16 = 0;
    int32 i32 = 0;
    int64 i64 = 0;
    bool flag = false;
    float f = 0;
    double d = 0;
    void* pointer = nullptr;
    BRect rect;
    BPoint point;
    EXPECT_EQ(message.FindInt8("i8", &i8), B_OK);
    EXPECT_EQ(i8, -8);
    EXPECT_EQ(message.FindInt16("i16", &i16), B_OK);
    EXPECT_EQ(i16, -1600);
    EXPECT_EQ(message.FindInt32("i32", &i32), B_OK);
    EXPECT_EQ(i32, 0x12345678);
    EXPECT_EQ(message.FindInt64("i64", &i64), B_OK);
    EXPECT_EQ(i64, -(int64(1) << 40));
    EXPECT_EQ(message.FindBool("flag", &flag), B_OK);
    EXPECT_TRUE(flag);
    EXPECT_EQ(message.FindFloat("float", &f), B_OK);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(message.FindDouble("double", &d), B_OK);
    EXPECT_EQ(d, -2.25);
    EXPECT_EQ(message.FindPointer("ptr", &pointer), B_OK);
    // Only checked for being set: the address differs between runs and its target is private to
    // MakeSample.
    EXPECT_NE(pointer, nullptr);
    EXPECT_EQ(message.FindRect("frame", &rect), B_OK);
    EXPECT_EQ(rect, BRect(10, 30, 610, 430));
    EXPECT_EQ(message.FindPoint("where", &point), B_OK);
    EXPECT_EQ(point, BPoint(3, 4));
    const void* data = nullptr;
    ssize_t size = 0;
    ASSERT_EQ(message.FindData("raw", B_RAW_TYPE, &data, &size), B_OK);
    ASSERT_EQ(size, 5);
    EXPECT_EQ(std::memcmp(data, "\0\1\2\3\xFF", 5), 0);
    ASSERT_EQ(message.FindData("empty", B_RAW_TYPE, &data, &size), B_OK);
    EXPECT_EQ(size, 0);
    // An empty value still comes with a usable pointer, so callers can pass it on without a
    // special case.
    EXPECT_NE(data, nullptr);
    entry_ref ref;
    EXPECT_EQ(message.FindRef("refs", &ref), B_OK);
    EXPECT_EQ(ref.path, "/boot/home/file.html");
    EXPECT_EQ(ref.Leaf(), "file.html");
    BMessage inner;
    ASSERT_EQ(message.FindMessage("inner", &inner), B_OK);
    EXPECT_EQ(inner.what, FourCC("innr"));
    ASSERT_EQ(inner.FindString("url", &text), B_OK);
    EXPECT_STREQ(text, "http://example.com/");
    BMessage innermost;
    ASSERT_EQ(inner.FindMessage("child", &innermost), B_OK);
    EXPECT_EQ(innermost.what, 7u);
    // The stored value is false. HasBool reports that the field exists, not what it holds.
    EXPECT_TRUE(innermost.HasBool("deep"));
    Colour colour;
    EXPECT_TRUE(message.HasFlat("colour", &colour));
    ASSERT_EQ(message.FindFlat("colour", &colour), B_OK);
    // The weights give 1 + 20 + 300 = 321, so swapped channels change the sum.
    EXPECT_EQ(colour.r + colour.g * 10 + colour.b * 100, 321);
}

std::vector<char> Flat(const BMessage& message)
{
    // The buffer has exactly the promised size, so a FlattenedSize that is too small makes Flatten
    // fail or overrun.
    std::vector<char> bytes(static_cast<size_t>(message.FlattenedSize()));
    EXPECT_EQ(message.Flatten(bytes.data(), ssize_t(bytes.size())), B_OK);
    return bytes;
}

// Writes the lowest byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12. The
// caller must leave four bytes from at onwards.
void PutWordAt(std::vector<char>& bytes, size_t at, uint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

}   // namespace

TEST(MessageTest, EveryTypeSurvivesCopyAndFlatten)
{
    BMessage sample = MakeSample();
    ExpectSample(sample);

    BMessage copy(sample);
    ExpectSample(copy);
    // Without an index the first value is replaced. The sample must keep its own text, or the two
    // would share storage.
    copy.ReplaceString("name", "changed");
    const char* text = nullptr;
    sample.FindString("name", &text);
    EXPECT_STREQ(text, "Velnor");   // the copy is deep

    BMessage assigned;
    assigned = sample;
    ExpectSample(assigned);

    std::vector<char> bytes = Flat(sample);
    BMessage back;
    ASSERT_EQ(back.Unflatten(bytes.data(), ssize_t(bytes.size())), B_OK);
    ExpectSample(back);
    EXPECT_EQ(back.CountNames(), sample.CountNames());
}

TEST(MessageTest, FieldErrorsAndIndexes)
{
    BMessage message;
    EXPECT_TRUE(message.IsEmpty());
    EXPECT_EQ(message.AddInt32("n", 1), B_OK);
    EXPECT_EQ(message.AddInt32("n", 2), B_OK);
    // The first value fixes the type of a name, and later values must match it.
    EXPECT_EQ(message.AddString("n", "x"), B_BAD_TYPE);
    EXPECT_EQ(message.AddInt32(nullptr, 1), B_BAD_VALUE);
    EXPECT_EQ(message.AddString("s", nullptr), B_BAD_VALUE);
    // A fixed-size type with the wrong number of bytes is refused.
    EXPECT_EQ(message.AddData("short", B_INT32_TYPE, "ab", 2), B_BAD_VALUE);
    // The refused adds must leave the field alone: the table below still finds exactly two values
    // under this name.
    EXPECT_EQ(message.AddData("n", B_INT32_TYPE, "ab", 2), B_BAD_VALUE);

    int32 value = 0;
    struct Row {
        const char* name;
        int32 index;
        status_t expect;
        int32 value;
    } rows[] = {
        {"n", 0, B_OK, 1}, {"n", 1, B_OK, 2}, {"n", 2, B_BAD_INDEX, 0},
        {"n", -1, B_BAD_INDEX, 0}, {"missing", 0, B_NAME_NOT_FOUND, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + "[" + std::to_string(row.index) + "]");
        // Reset for each row so that a failed lookup can be seen to leave the output untouched.
        value = 0;
        EXPECT_EQ(message.FindInt32(row.name, row.index, &value), row.expect);
        EXPECT_EQ(value, row.value);
    }
    bool flag;
    EXPECT_EQ(message.FindBool("n", &flag), B_BAD_TYPE);
    EXPECT_TRUE(message.HasInt32("n", 1));
    EXPECT_FALSE(message.HasInt32("n", 2));
    EXPECT_FALSE(message.HasString("n"));
    // B_ANY_TYPE matches whatever type is stored, while HasString above is false because the type
    // differs.
    EXPECT_TRUE(message.HasData("n", B_ANY_TYPE));

    EXPECT_EQ(message.ReplaceInt32("n", 1, 20), B_OK);
    EXPECT_EQ(message.FindInt32("n", 1, &value), B_OK);
    EXPECT_EQ(value, 20);
    EXPECT_EQ(message.ReplaceInt32("n", 5, 1), B_BAD_INDEX);
    EXPECT_EQ(message.ReplaceString("n", "x"), B_BAD_TYPE);
    EXPECT_EQ(message.ReplaceInt32("missing", 1), B_NAME_NOT_FOUND);

    EXPECT_EQ(message.RemoveData("n", 0), B_OK);
    // Removing index 0 moves the later value down, so 20 is now found at 0. Code that removes in a
    // loop has to count on this shift.
    EXPECT_EQ(message.FindInt32("n", 0, &value), B_OK);
    EXPECT_EQ(value, 20);
    EXPECT_EQ(message.RemoveData("n", 3), B_BAD_INDEX);
    EXPECT_EQ(message.RemoveData("n", 0), B_OK);   // last value takes the name along
    EXPECT_FALSE(message.HasData("n", B_ANY_TYPE));
    EXPECT_EQ(message.RemoveName("n"), B_NAME_NOT_FOUND);
    EXPECT_TRUE(message.IsEmpty());

    // A string given to AddData without its terminator still reads back terminated.
    EXPECT_EQ(message.AddData("bare", B_STRING_TYPE, "abc", 3), B_OK);
    const char* text = nullptr;
    ASSERT_EQ(message.FindString("bare", &text), B_OK);
    EXPECT_STREQ(text, "abc");
}

TEST(MessageTest, GetInfoEnumeratesInOrder)
{
    BMessage message = MakeSample();
    // Names are counted, not values: "name" holds two strings but adds one to the 16.
    EXPECT_EQ(message.CountNames(), 16);
    EXPECT_EQ(message.CountNames(B_STRING_TYPE), 1);
    EXPECT_EQ(message.CountNames(B_INT64_TYPE), 1);
    EXPECT_EQ(message.CountNames(B_MIME_STRING_TYPE), 0);

    const char* name = nullptr;
    type_code type = 0;
    int32 count = 0;
    ASSERT_EQ(message.GetInfo(B_ANY_TYPE, 0, &name, &type, &count), B_OK);
    EXPECT_STREQ(name, "name");
    EXPECT_EQ(type, B_STRING_TYPE);
    EXPECT_EQ(count, 2);
    // Index 15 is the last of 16 names, and fields come in the order they were added.
    ASSERT_EQ(message.GetInfo(B_ANY_TYPE, 15, &name, &type, &count), B_OK);
    EXPECT_STREQ(name, "colour");
    EXPECT_EQ(type, FourCC("COLR"));
    // With a type given, the index counts only fields of that type: "frame" is at 9 overall but 0
    // among the rectangles.
    ASSERT_EQ(message.GetInfo(B_RECT_TYPE, 0, &name, &type), B_OK);
    EXPECT_STREQ(name, "frame");
    // An index past the end gives B_BAD_INDEX, but a type that no field has gives B_BAD_TYPE, even
    // at index 0.
    EXPECT_EQ(message.GetInfo(B_ANY_TYPE, 16, &name, &type), B_BAD_INDEX);
    EXPECT_EQ(message.GetInfo(B_RECT_TYPE, 1, &name, &type), B_BAD_INDEX);
    EXPECT_EQ(message.GetInfo(B_MIME_STRING_TYPE, 0, &name, &type), B_BAD_TYPE);

    ASSERT_EQ(message.GetInfo("i16", &type, &count), B_OK);
    EXPECT_EQ(type, B_INT16_TYPE);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(message.GetInfo("nothing", &type, &count), B_NAME_NOT_FOUND);

    // A flattenable that does not accept the stored type is not found.
    class Other : public Colour {
    public:
        // Inherits everything else from Colour, so the changed code alone causes the refusal.
        type_code TypeCode() const override { return FourCC("OTHR"); }
    } other;
    EXPECT_FALSE(message.HasFlat("colour", &other));
    EXPECT_EQ(message.FindFlat("colour", &other), B_BAD_TYPE);
}

TEST(MessageTest, TrailingBytesAfterAMessageAreIgnored)
{
    // A shorter message written over a longer one reads back as itself.
    BMessage longer(1);
    longer.AddString("text", std::string(300, 'x'));
    BMessage shorter(2);
    shorter.AddInt32("n", 5);
    std::vector<char> file = Flat(longer);
    std::vector<char> head = Flat(shorter);
    ASSERT_LT(head.size(), file.size());
    // The buffer now holds the whole short message followed by leftovers of the long one. The
    // length in the header must decide where reading stops.
    std::memcpy(file.data(), head.data(), head.size());

    BMessage back;
    ASSERT_EQ(back.Unflatten(file.data(), ssize_t(file.size())), B_OK);
    EXPECT_EQ(back.what, 2u);
    EXPECT_EQ(back.CountNames(), 1);

    BMemoryIO stream(file.data(), file.size());
    BMessage fromStream;
    ASSERT_EQ(fromStream.Unflatten(&stream), B_OK);
    EXPECT_EQ(fromStream.what, 2u);
    // The stream must not be read ahead, or a second message stored behind the first would be
    // lost.
    EXPECT_EQ(stream.Position(), off_t(head.size()));   // left just after the message
}

TEST(MessageTest, StreamRoundTrip)
{
    BMessage sample = MakeSample();
    BMallocIO io;
    ssize_t written = 0;
    ASSERT_EQ(sample.Flatten(&io, &written), B_OK);
    EXPECT_EQ(written, sample.FlattenedSize());
    ASSERT_EQ(sample.Flatten(&io), B_OK);   // two messages back to back
    // Both writes moved the position to the end, so it has to go back before reading.
    io.Seek(0, SEEK_SET);
    BMessage first, second;
    ASSERT_EQ(first.Unflatten(&io), B_OK);
    ASSERT_EQ(second.Unflatten(&io), B_OK);
    ExpectSample(first);
    ExpectSample(second);
    BMessage none;
    // The stream is used up by now, and an empty rest is bad data, not an empty message.
    EXPECT_EQ(none.Unflatten(&io), B_BAD_DATA);
}

TEST(MessageTest, EveryTruncationIsRejected)
{
    std::vector<char> bytes = Flat(MakeSample());
    // Starts at 0, where the vector's data pointer may be null, and stops one byte short of the
    // full message.
    for (size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        // A private copy of exactly length bytes lets ASan see any overread.
        std::vector<char> cut(bytes.begin(), bytes.begin() + length);
        // Starts with content so the checks below can prove that a failed read clears the message
        // instead of leaving old or half-read fields.
        BMessage message(99);
        message.AddInt32("old", 1);
        EXPECT_EQ(message.Unflatten(cut.data(), ssize_t(cut.size())), B_BAD_DATA);
        EXPECT_TRUE(message.IsEmpty());
        EXPECT_EQ(message.what, 0u);
        BMemoryIO stream(cut.data(), cut.size());
        EXPECT_EQ(message.Unflatten(&stream), B_BAD_DATA);
    }
}

TEST(MessageTest, RandomCorruptionNeverCrashes)
{
    std::vector<char> bytes = Flat(MakeSample());
    // A fixed seed gives the same 3000 rounds on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<char> bad = bytes;
        int flips = 1 + int(random() % 4);
        // The mask is between 1 and 255, so each XOR really changes its byte.
        for (int i = 0; i < flips; ++i)
            bad[random() % bad.size()] ^= char(1 + random() % 255);
        BMessage message;
        if (message.Unflatten(bad.data(), ssize_t(bad.size())) == B_OK) {
            ++accepted;
            // Whatever was accepted must be usable.
            BMessage copy(message);
            // Sizes and counts must still agree after damage, so the accepted message is copied,
            // flattened and read once more.
            std::vector<char> again = Flat(copy);
            BMessage back;
            EXPECT_EQ(back.Unflatten(again.data(), ssize_t(again.size())), B_OK);
            const char* text;
            // The result is ignored because the name itself may have been changed. The call only
            // has to survive.
            message.FindString("name", &text);
        }
    }
    // Flips inside values (strings, numbers) are legitimately accepted.
    EXPECT_GT(accepted, 0);
}

TEST(MessageTest, HostileHeadersAreRejected)
{
    BMessage small(1);
    small.AddInt32("n", 1);
    // The single-field message is 37 bytes long: 33 up to the value and 4 for the int32. The name
    // "n" takes one byte, so the words after it are unaligned.
    const std::vector<char> good = Flat(small);
    // Layout: magic 0, total 4, what 8, count 12, type 16, name length 20,
    // name 24, value count 25, value length 29, value 33.
    struct Row {
        const char* what;
        size_t at;
        uint32 value;
    } rows[] = {
        {"magic", 0, 0x12345678},
        {"total beyond the buffer", 4, uint32(good.size() + 1)},
        {"total below the header", 4, 8},
        {"total huge", 4, 0xFFFFFFFF},
        {"field count huge", 12, 0x7FFFFFFF},
        {"field count too high", 12, 2},
        {"name length huge", 20, 0xFFFFFFF0},
        {"value count zero", 25, 0},
        {"value count huge", 25, 0x40000000},
        {"value length huge", 29, 0xFFFFFFFF},
        {"int32 of 3 bytes", 29, 3},
        {"type any", 16, B_ANY_TYPE},
    };
    // The huge rows aim at sums that wrap in 32 bits. A name length of 0xFFFFFFF0 added to offset
    // 24 would become 8, and 0x40000000 values of 4 bytes would become 0, so both could slip past
    // a careless bounds check.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<char> bad = good;
        PutWordAt(bad, row.at, row.value);
        BMessage message;
        EXPECT_EQ(message.Unflatten(bad.data(), ssize_t(bad.size())), B_BAD_DATA);
    }

    BMessage twice(1);
    twice.AddInt32("a", 1);
    twice.AddInt32("b", 2);
    std::vector<char> duplicate = Flat(twice);
    // From the first name at 24, add its one byte, then count, length and value of the first
    // field, then type and name length of the second: 24 + 1 + 20 = 45. Two fields of one name
    // must be refused.
    duplicate[24 + 1 + 4 + 4 + 4 + 4 + 4] = 'a';   // second name "b" -> "a"
    BMessage message;
    EXPECT_EQ(message.Unflatten(duplicate.data(), ssize_t(duplicate.size())), B_BAD_DATA);

    BMessage text(1);
    text.AddString("s", "abc");
    std::vector<char> unterminated = Flat(text);
    // The terminator is part of the stored string. Accepting the value without it would let
    // FindString hand out text with no end.
    unterminated.back() = 'd';   // the string's NUL
    EXPECT_EQ(message.Unflatten(unterminated.data(), ssize_t(unterminated.size())), B_BAD_DATA);

    // A null buffer or negative size is the caller's mistake and gives B_BAD_VALUE, unlike the
    // damaged contents above.
    EXPECT_EQ(message.Unflatten(nullptr, 10), B_BAD_VALUE);
    EXPECT_EQ(message.Unflatten(good.data(), -1), B_BAD_VALUE);
}

TEST(MessageTest, NestingDepthIsBounded)
{
    // Wraps the message in a new outer one on each turn. AddMessage copies, so message can then be
    // overwritten with the wrapper. A call with 64 gives 64 wrappers around the innermost message.
    auto nest = [](int levels) {
        BMessage message(0);
        for (int i = 0; i < levels; ++i) {
            BMessage outer(uint32(i + 1));
            outer.AddMessage("m", &message);
            message = outer;
        }
        return message;
    };
    BMessage ok = nest(64);
    std::vector<char> bytes = Flat(ok);
    BMessage back;
    EXPECT_EQ(back.Unflatten(bytes.data(), ssize_t(bytes.size())), B_OK);

    BMessage deep = nest(70);
    // Building and flattening at this depth still succeed. The bound applies to reading, where
    // nested input would otherwise drive recursion as deep as the bytes ask for.
    bytes = Flat(deep);
    EXPECT_EQ(back.Unflatten(bytes.data(), ssize_t(bytes.size())), B_BAD_DATA);
}

TEST(MessageTest, PrintToStreamShowsFields)
{
    BMessage message(FourCC("pref"));
    message.AddString("url", "http://a/");
    message.AddInt32("count", 3);
    // An escape sequence that would set a terminal's window title, ended by the bell character,
    // byte 0x07.
    message.AddString("title", "\x1B]0;evil\a");
    BMessage inner(FourCC("innr"));
    inner.AddBool("on", true);
    message.AddMessage("sub", &inner);
    // PrintToStream writes to standard output, so it is captured instead of being passed a stream.
    testing::internal::CaptureStdout();
    message.PrintToStream();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("BMessage('pref')"), std::string::npos) << out;
    // The searched text stops right after the value, which leaves the rest of the line free to
    // change.
    EXPECT_NE(out.find("url[0] = string(\"http://a/\""), std::string::npos) << out;
    EXPECT_NE(out.find("count[0] = int32(3"), std::string::npos) << out;
    EXPECT_NE(out.find("BMessage('innr')"), std::string::npos) << out;
    EXPECT_NE(out.find("on[0] = bool(true)"), std::string::npos) << out;
    // Control bytes from page text never reach the terminal raw.
    EXPECT_NE(out.find("title[0] = string(\"\\x1B]0;evil\\x07\""), std::string::npos) << out;
    // The escaped form above could be present next to a raw byte, so the absence of the raw one is
    // checked separately.
    EXPECT_EQ(out.find('\x1B'), std::string::npos);
}
