/*
 * Turns UTF-8 text into a comparable form and maps offsets in that form back to the source bytes.
 * Fold walks the text once, appending to folded and recording in changes each character whose
 * bytes came out different. Original searches that list, which is in ascending order because the
 * walk only moves forward, so Fold has to run first. Both describe the last text folded, since
 * each Fold starts by clearing them.
 */
#include "Engine/Reader/TextFold.h"

#include "Engine/Base/Utf8.h"

#include <QChar>
#include <QList>
#include <QString>

#include <algorithm>
#include <unordered_map>

namespace {

// Strips the marker bits and joins six bits per following byte: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
// The caller must have checked that length bytes are there.
uint32_t DecodeAt(const std::string& s, size_t i, int length)
{
    const auto* b = reinterpret_cast<const unsigned char*>(s.data() + i);
    switch (length) {
    case 2: return (uint32_t(b[0] & 0x1F) << 6) | (b[1] & 0x3F);
    case 3: return (uint32_t(b[0] & 0x0F) << 12) | (uint32_t(b[1] & 0x3F) << 6) | (b[2] & 0x3F);
    case 4:
        return (uint32_t(b[0] & 0x07) << 18) | (uint32_t(b[1] & 0x3F) << 12) | (uint32_t(b[2] & 0x3F) << 6)
            | (b[3] & 0x3F);
    default: return b[0];
    }
}

void Append(std::string* out, uint32_t cp)
{
    char bytes[4];
    out->append(bytes, EncodeUtf8(cp, bytes));
}

// A character without its case and its accents: its compatibility
// decomposition without the combining marks, case-folded.
std::string FoldLetter(uint32_t cp)
{
    std::string out;
    // Case folding here maps one character to one character, so it can't produce the two letters.
    if (cp == 0xDF || cp == 0x1E9E) {   // sharp s, small and capital
        out = "ss";
        return out;
    }
    char32_t c = cp;
    const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
    for (char32_t part : decomposed.toUcs4()) {
        // A combining mark standing alone therefore folds to an empty string.
        if (QChar::isMark(part))
            continue;
        Append(&out, QChar::toCaseFolded(part));
    }
    return out;
}

bool IsBlank(uint32_t cp) { return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == 0xA0; }

}   // namespace

void TextFold::Fold(const std::string& s, Case how)
{
    folded.clear();
    changes.clear();
    folded.reserve(s.size());
    // Spares repeated characters a second normalization within this call.
    std::unordered_map<uint32_t, std::string> letters;
    const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
    for (size_t i = 0; i < s.size();) {
        unsigned char b = bytes[i];
        if (b < 0x80) {
            // One byte replaces one byte, so offsets stay aligned and no change is recorded.
            char c = IsBlank(b) ? ' ' : how == kIgnoreCase && b >= 'A' && b <= 'Z' ? char(b + 32) : char(b);
            folded += c;
            i++;
            continue;
        }
        int length = Utf8SequenceAt(bytes + i, s.size() - i);
        if (length <= 0) {
            folded += char(b);
            i++;
            continue;
        }
        uint32_t cp = DecodeAt(s, i, length);
        const std::string* as = nullptr;
        std::string blank = " ";
        if (IsBlank(cp)) {
            as = &blank;
        } else if (how == kIgnoreCase) {
            auto it = letters.find(cp);
            if (it == letters.end())
                it = letters.emplace(cp, FoldLetter(cp)).first;
            as = &it->second;
        }
        // Unchanged bytes need no entry.
        if (as == nullptr || as->compare(0, std::string::npos, s, i, size_t(length)) == 0) {
            folded.append(s, i, size_t(length));
        } else {
            // Must precede the append, while folded.size() is still the start.
            changes.push_back({uint32_t(folded.size()), uint32_t(i), uint32_t(as->size()), uint32_t(length)});
            folded += *as;
        }
        i += size_t(length);
    }
}

uint32_t TextFold::Original(uint32_t at, Side side) const
{
    // The last change starting at or before at.
    auto after = std::upper_bound(changes.begin(), changes.end(), at,
        [](uint32_t a, const Change& c) { return a < c.folded; });
    if (after == changes.begin())
        return at;
    const Change& c = *(after - 1);
    // For "éa" the change is {0, 0, 1, 2}, so offset 1 gives 0 + 2 + 0 = 2. A dropped mark, with
    // folded length 0, is stepped over here for either side.
    if (at >= c.folded + c.foldedLength)
        return c.original + c.originalLength + (at - c.folded - c.foldedLength);
    if (at == c.folded)
        return c.original;
    // In "aßb", folded to "assb", offset 2 gives 1 for kStart and 3 for kEnd.
    return side == kEnd ? c.original + c.originalLength : c.original;
}

std::string TextFold::FoldQuery(const std::string& utf8, Case how)
{
    TextFold f;
    f.Fold(utf8, how);
    return f.folded;
}
