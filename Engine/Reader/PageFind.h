#pragma once

// PageFind: the matches of a search on a page's text (PageText), and the
// one the find bar stands on. Matches are found in the text as drawn,
// across runs and tags, without case and accents unless case counts
// (TextFold); they do not overlap, and are kept in text order as offsets
// of the page's text.
//
// The text is folded once and searched again for each query: a new
// layout (another PageText) needs a Refresh, which keeps the match stood
// on where the text allows. Thread: the window's.

#include "Engine/Reader/PageText.h"
#include "Engine/Reader/TextFold.h"

#include <cstdint>
#include <string>
#include <vector>

class PageFind {
public:
    using Match = TextRange;

    // Finds every match of query in text (an empty query matches nothing)
    // and stands on none.
    void Search(const PageText& text, const std::string& query, TextFold::Case how);
    // Searches the new text for the same query, standing on the match
    // nearest to where the old one was.
    void Refresh(const PageText& text);
    void Clear();

    const std::string& Query() const { return query; }
    TextFold::Case CaseRule() const { return how; }
    const std::vector<Match>& Matches() const { return matches; }
    size_t Count() const { return matches.size(); }
    // The match stood on, from 0; -1 for none.
    int Current() const { return current; }
    const Match* CurrentMatch() const { return current >= 0 ? &matches[size_t(current)] : nullptr; }

    // Stands on the first match starting at or after offset, else the
    // first of the page; false without matches. wrapped (when not null)
    // tells whether it went round to the top.
    bool GoFrom(uint32_t offset, bool* wrapped = nullptr);
    // The next (forward) or previous match after the current one, going
    // round the page's end; false without matches.
    enum Direction { kForward, kBackward };
    bool Step(Direction direction, bool* wrapped = nullptr);

private:
    std::string query;
    TextFold::Case how = TextFold::kIgnoreCase;
    std::vector<Match> matches;
    int current = -1;
    // The folded page text of the last search.
    TextFold fold;
    bool foldReady = false;
};
