/*
 * Finds a query by plain substring search in a folded copy of the page's text and maps each hit
 * back to offsets of the original. Search fills the match list and leaves no match current; GoFrom
 * and Step then move the current index over that list. Refresh runs the same search on new text
 * and picks a match by the old one's offset.
 */
#include "Engine/Reader/PageFind.h"

#include <algorithm>

void PageFind::Clear()
{
    query.clear();
    matches.clear();
    current = -1;
    fold = TextFold();
    foldReady = false;
}

void PageFind::Search(const PageText& text, const std::string& q, TextFold::Case c)
{
    // The page's text is folded once for the searches a query typed
    // letter by letter makes.
    if (!foldReady || c != how)
        fold.Fold(text.Text(), c);
    foldReady = true;
    query = q;
    how = c;
    matches.clear();
    current = -1;
    const std::string folded = TextFold::FoldQuery(query, how);
    if (folded.empty())
        return;
    const std::string& hay = fold.Folded();
    // The search resumes behind the whole hit, so matches cannot overlap: "aa" in "aaaa" is found
    // at 0 and 2, not at 1.
    for (size_t at = hay.find(folded); at != std::string::npos; at = hay.find(folded, at + folded.size())) {
        uint32_t from = fold.Original(uint32_t(at), TextFold::kStart);
        uint32_t to = fold.Original(uint32_t(at + folded.size()), TextFold::kEnd);
        if (to > from)
            matches.push_back({from, to});
    }
}

void PageFind::Refresh(const PageText& text)
{
    // Search empties the match list, so the offset has to be read before it runs.
    uint32_t was = current >= 0 ? matches[size_t(current)].from : 0;
    bool stood = current >= 0;
    // Without this, Search would reuse the folded copy of the old text, as the case rule is
    // unchanged.
    foldReady = false;
    Search(text, query, how);
    if (stood)
        GoFrom(was);
}

bool PageFind::GoFrom(uint32_t offset, bool* wrapped)
{
    if (wrapped != nullptr)
        *wrapped = false;
    if (matches.empty()) {
        current = -1;
        return false;
    }
    auto at = std::lower_bound(matches.begin(), matches.end(), offset,
        [](const Match& m, uint32_t o) { return m.from < o; });
    if (at == matches.end()) {
        at = matches.begin();
        if (wrapped != nullptr)
            *wrapped = offset > 0;
    }
    current = int(at - matches.begin());
    return true;
}

bool PageFind::Step(Direction direction, bool* wrapped)
{
    if (wrapped != nullptr)
        *wrapped = false;
    if (matches.empty()) {
        current = -1;
        return false;
    }
    int n = int(matches.size());
    int next;
    if (current < 0)
        next = direction == kForward ? 0 : n - 1;
    else
        next = direction == kForward ? current + 1 : current - 1;
    if (next >= n || next < 0) {
        next = next >= n ? 0 : n - 1;
        if (wrapped != nullptr)
            *wrapped = true;
    }
    current = next;
    return true;
}
