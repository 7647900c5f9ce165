// Searching a page's text: what matches with and without case, where the
// matches lie in the text as drawn, and stepping through them round the
// page's end.

#include "Engine/Reader/PageFind.h"
#include "Engine/Reader/TextFold.h"

#include "tests/Engine/Layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Found(const PageText& text, const PageFind& find)
{
    std::vector<std::string> found;
    for (const PageFind::Match& m : find.Matches())
        found.push_back(text.Text().substr(m.from, m.to - m.from));
    return found;
}

TEST(PageFindTest, MatchesAcrossRunsWithoutCaseAndAccents)
{
    Page page("Le <b>Café</b> du CAFE, <i>ca</i>fé et cafétéria.<p>Straße strasse STRASSE<br>an&nbsp;end "
              "\xEF\xAC\x81le and file");
    PageText text;
    text.Build(page.formatter.Root());
    const struct {
        const char* query;
        TextFold::Case how;
        std::vector<std::string> want;
    } kSearches[] = {
        {"cafe", TextFold::kIgnoreCase, {"Café", "CAFE", "café", "café"}},
        {"Café", TextFold::kMatchCase, {"Café"}},
        {"cafe", TextFold::kMatchCase, {}},
        {"CAFÉ", TextFold::kIgnoreCase, {"Café", "CAFE", "café", "café"}},
        {"strasse", TextFold::kIgnoreCase, {"Straße", "strasse", "STRASSE"}},
        {"an end", TextFold::kIgnoreCase, {"an\xC2\xA0" "end"}},
        {"STRASSE an", TextFold::kIgnoreCase, {"STRASSE\nan"}},
        {"file", TextFold::kIgnoreCase, {"\xEF\xAC\x81le", "file"}},
        {"", TextFold::kIgnoreCase, {}},
        {"absent", TextFold::kIgnoreCase, {}},
    };
    for (const auto& c : kSearches) {
        SCOPED_TRACE(c.query);
        PageFind find;
        find.Search(text, c.query, c.how);
        EXPECT_EQ(Found(text, find), c.want);
        EXPECT_EQ(find.Current(), -1);
    }
}

TEST(PageFindTest, StepsGoRoundThePage)
{
    Page page("one two one three one");
    PageText text;
    text.Build(page.formatter.Root());
    PageFind find;
    find.Search(text, "one", TextFold::kIgnoreCase);
    ASSERT_EQ(find.Count(), 3u);
    bool wrapped = true;
    // From the middle of the page: the next match after it.
    ASSERT_TRUE(find.GoFrom(5, &wrapped));
    EXPECT_EQ(find.Current(), 1);
    EXPECT_FALSE(wrapped);
    const struct {
        PageFind::Direction direction;
        int current;
        bool wrapped;
    } kSteps[] = {
        {PageFind::kForward, 2, false},
        {PageFind::kForward, 0, true},
        {PageFind::kBackward, 2, true},
        {PageFind::kBackward, 1, false},
    };
    for (const auto& s : kSteps) {
        ASSERT_TRUE(find.Step(s.direction, &wrapped));
        EXPECT_EQ(find.Current(), s.current);
        EXPECT_EQ(wrapped, s.wrapped);
    }
    // After the last match: round to the first.
    ASSERT_TRUE(find.GoFrom(20, &wrapped));
    EXPECT_EQ(find.Current(), 0);
    EXPECT_TRUE(wrapped);

    // The same page laid out again, narrower: the same matches, the same
    // one stood on.
    find.Step(PageFind::kForward);
    page.frame.Resize(60, 400);
    page.formatter.format();
    PageText narrow;
    narrow.Build(page.formatter.Root());
    ASSERT_NE(narrow.Text(), text.Text());
    find.Refresh(narrow);
    EXPECT_EQ(find.Count(), 3u);
    EXPECT_EQ(find.Current(), 1);

    PageFind none;
    none.Search(text, "zzz", TextFold::kIgnoreCase);
    EXPECT_FALSE(none.Step(PageFind::kForward));
    EXPECT_FALSE(none.GoFrom(0));
}

}   // namespace
