/*
 * Checks convert_to_utf8 over its encodings, its substitute character and its handling of input
 * that arrives in pieces. Most tests go through Convert, which gathers the status, the text, the
 * bytes consumed and the shift state of one call. The consumed count and the state matter most to
 * callers, because with them a conversion can go on in the next piece. The last test runs
 * conversions on several threads at once.
 */
#include "Platform/Core/TextConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct Converted {
    status_t status;
    std::string text;
    int32 consumed;
    int32 state;
};

// The two lengths work in both directions: they go in as the bytes available and the room, and
// come back as the bytes consumed and written. room may be smaller than the result needs, to test
// a full destination.
Converted Convert(uint32 encoding, const std::string& source, int32 room = 1024, int32 state = 0,
    char substitute = 0x1A)
{
    // The extra byte gives the vector storage even when room is 0, so dest is a real pointer and
    // not null, which would be refused as a bad value.
    std::vector<char> dest(size_t(room) + 1, '\0');
    int32 sourceLength = int32(source.size());
    int32 destLength = room;
    status_t status = convert_to_utf8(encoding, source.data(), &sourceLength, dest.data(),
        &destLength, &state, substitute);
    return {status, std::string(dest.data(), size_t(destLength)), sourceLength, state};
}

}   // namespace

TEST(TextConversionTest, EncodingsTable)
{
    // In the JIS row ESC $ B switches to two-byte characters, "F|" and "K\" are one character
    // each, and ESC ( B returns to ASCII for the "!". The Unicode row is big-endian: 00 41 is "A"
    // and 20 AC is the euro sign. Its literal is split because "A" would otherwise be read as
    // another hex digit.
    struct Row {
        uint32 encoding;
        std::string source;
        std::string utf8;
    } rows[] = {
        {B_ISO1_CONVERSION, "caf\xE9", "café"},
        {B_ISO2_CONVERSION, "\xB1\xE6", "ąć"},
        {B_ISO3_CONVERSION, "\xA1", "Ħ"},
        {B_ISO4_CONVERSION, "\xA1", "Ą"},
        {B_ISO5_CONVERSION, "\xB0\xD0", "Аа"},
        {B_ISO6_CONVERSION, "\xC7", "ا"},
        {B_ISO7_CONVERSION, "\xE1\xE2", "αβ"},
        {B_ISO8_CONVERSION, "\xE0", "א"},
        {B_ISO9_CONVERSION, "\xF0", "ğ"},
        {B_ISO10_CONVERSION, "\xA1", "Ą"},
        {B_MAC_ROMAN_CONVERSION, "\x8E", "é"},
        {B_SJIS_CONVERSION, "\x93\xFA\x96\x7B", "日本"},
        {B_EUC_CONVERSION, "\xC6\xFC\xCB\xDC", "日本"},
        {B_JIS_CONVERSION, "\x1B$BF|K\\\x1B(B!", "日本!"},
        {B_MS_WINDOWS_CONVERSION, "\x80\x93", "€“"},
        {B_UNICODE_CONVERSION, std::string("\x00" "A\x20\xAC", 4), "A€"},
        {B_KOI8R_CONVERSION, "\xC1", "а"},
        {B_MS_WINDOWS_1251_CONVERSION, "\xC0", "А"},
        {B_MS_DOS_866_CONVERSION, "\x80", "А"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.encoding);
        Converted got = Convert(row.encoding, row.source);
        EXPECT_EQ(got.status, B_OK);
        EXPECT_EQ(got.text, row.utf8);
        EXPECT_EQ(got.consumed, int32(row.source.size()));
    }
}

TEST(TextConversionTest, BytesWithoutUtf8FormBecomeSubstitute)
{
    // Each bad unit turns into a single "?", and the characters around it are kept. The status
    // stays B_OK, so a caller can't tell from it that something was replaced.
    struct Row {
        uint32 encoding;
        std::string source;
        std::string utf8;
    } rows[] = {
        // 0x81 is unassigned in Windows-1252, 0xA5 in ISO-8859-3.
        {B_MS_WINDOWS_CONVERSION, "a\x81" "b", "a?b"},
        {B_ISO3_CONVERSION, "\xA5x", "?x"},
        // A lone surrogate in UCS-2 is skipped as one two-byte unit.
        {B_UNICODE_CONVERSION, std::string("\xD8\x00\x00" "B", 4), "?B"},
        {B_SJIS_CONVERSION, "\xA0" "a", "?a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.encoding);
        Converted got = Convert(row.encoding, row.source, 64, 0, '?');
        EXPECT_EQ(got.status, B_OK);
        EXPECT_EQ(got.text, row.utf8);
        EXPECT_EQ(got.consumed, int32(row.source.size()));
    }
}

TEST(TextConversionTest, StopsAtIncompleteInputAndFullDestination)
{
    // The source ends inside a two-byte Shift-JIS character.
    Converted cut = Convert(B_SJIS_CONVERSION, "a\x93");
    EXPECT_EQ(cut.status, B_OK);
    EXPECT_EQ(cut.text, "a");
    // Only the "a" counts as consumed. The caller is expected to send 0x93 again, followed by the
    // rest of its character.
    EXPECT_EQ(cut.consumed, 1);
    Converted odd = Convert(B_UNICODE_CONVERSION, std::string("\x00" "A\x00", 3));
    EXPECT_EQ(odd.text, "A");
    // Three bytes hold one whole pair and half of another, and the half is left unread.
    EXPECT_EQ(odd.consumed, 2);

    // Room for "caf" and not for the two bytes of é.
    Converted full = Convert(B_ISO1_CONVERSION, "caf\xE9s", 4);
    EXPECT_EQ(full.status, B_OK);
    EXPECT_EQ(full.text, "caf");
    // "caf" takes 3 of the 4 bytes and é needs 2. Conversion stops there and doesn't skip ahead to
    // the "s", which would have fitted.
    EXPECT_EQ(full.consumed, 3);
    // No room even for a substitute.
    Converted none = Convert(B_MS_WINDOWS_CONVERSION, "\x81", 0);
    // A byte whose substitute can't be stored isn't consumed either, so nothing gets lost.
    EXPECT_EQ(none.consumed, 0);
    EXPECT_EQ(none.text, "");
}

TEST(TextConversionTest, JisShiftStateCarriesOver)
{
    // The escape into kanji comes in the first piece; the second piece is
    // understood in that character set.
    Converted first = Convert(B_JIS_CONVERSION, "\x1B$BF|");
    EXPECT_EQ(first.text, "日");
    // A state other than 0 means that the text is still inside the two-byte set. It has to be
    // passed on unchanged with the next piece.
    EXPECT_NE(first.state, 0);
    Converted second = Convert(B_JIS_CONVERSION, "K\\\x1B(Bz", 1024, first.state);
    EXPECT_EQ(second.text, "本z");
    // ESC ( B in the second piece switched back to ASCII, which is state 0 again.
    EXPECT_EQ(second.state, 0);
}

TEST(TextConversionTest, BadArguments)
{
    char dest[8];
    int32 sourceLength = 1, destLength = 8, state = 0;
    // An unknown encoding gives B_ERROR, while null pointers and a negative length give
    // B_BAD_VALUE.
    EXPECT_EQ(convert_to_utf8(99, "a", &sourceLength, dest, &destLength, &state), B_ERROR);
    EXPECT_EQ(convert_to_utf8(0, nullptr, &sourceLength, dest, &destLength, &state), B_BAD_VALUE);
    EXPECT_EQ(convert_to_utf8(0, "a", nullptr, dest, &destLength, &state), B_BAD_VALUE);
    EXPECT_EQ(convert_to_utf8(0, "a", &sourceLength, nullptr, &destLength, &state), B_BAD_VALUE);
    // This comes last because the calls above share the variable and need a valid length.
    sourceLength = -1;
    EXPECT_EQ(convert_to_utf8(0, "a", &sourceLength, dest, &destLength, &state), B_BAD_VALUE);
}

TEST(TextConversionThreadTest, ThreadsConvertAtTheSameTime)
{
    std::vector<std::thread> threads;
    // Each thread adds only to its own element, so no lock is needed; the joins below make the
    // counts ready to read.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 300; ++i) {
                // Three encodings are mixed, one of them with a shift state, so state shared
                // between calls would show up as wrong text.
                Converted sjis = Convert(B_SJIS_CONVERSION, "\x93\xFA\x96\x7B");
                Converted jis = Convert(B_JIS_CONVERSION, "\x1B$BF|K\\\x1B(B!");
                Converted latin = Convert(B_ISO1_CONVERSION, "caf\xE9");
                if (sjis.text != "日本" || jis.text != "日本!" || latin.text != "café")
                    ++failures[size_t(t)];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}
