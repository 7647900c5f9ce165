/*
 * Drives a browsing history and checks the lines it keeps, the current position among them and the
 * references it holds on URL strings. Lines are linked from a head, newest first. Adding a URL
 * puts a line at the head and makes it current; Back then moves towards older lines and Forward
 * towards newer ones, each giving the URL it reaches, and Back gives null at the oldest. Every
 * test gets its own history, emptied after the test body.
 */
#include "Engine/Browsing/History.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class HistoryTest : public testing::Test {
protected:
    void TearDown() override { history.Clear(); }
    void Visit(const char* url)
    {
        // This reference ends with the call, so later reads of the URL rely on the one the history
        // took in Add.
        StrRef s(url);
        history.Add(&s);
    }
    History history;
};

std::string Text(const StrRef* s) { return s && s->String() ? s->String() : "(null)"; }

}   // namespace

TEST_F(HistoryTest, FreshHistoryHasNoSteps)
{
    EXPECT_FALSE(history.HasBack());
    EXPECT_FALSE(history.HasForward());
    EXPECT_EQ(history.Back(), nullptr);
    EXPECT_EQ(history.Forward(), nullptr);
    Visit("http://a/");
    EXPECT_FALSE(history.HasBack());
    EXPECT_FALSE(history.HasForward());
}

TEST_F(HistoryTest, BackAndForwardMoveOneLineAndShareTheString)
{
    StrRef a("http://a/");
    history.Add(&a);
    EXPECT_EQ(a.Count(), 2);   // shared, not copied
    Visit("http://b/");
    EXPECT_TRUE(history.HasBack());
    StrRef* back = history.Back();
    EXPECT_EQ(Text(back), "http://a/");
    EXPECT_EQ(back->String(), a.String());
    EXPECT_TRUE(history.HasForward());
    EXPECT_FALSE(history.HasBack());
    EXPECT_EQ(history.Back(), nullptr);   // nothing changes
    EXPECT_EQ(Text(history.Forward()), "http://b/");
    EXPECT_FALSE(history.HasForward());
    history.Clear();
    EXPECT_EQ(a.Count(), 1);
}

TEST_F(HistoryTest, RecordingAfterBackKeepsTheNewerLines)
{
    Visit("A");
    Visit("B");
    Visit("C");
    history.Back();
    history.Back();
    // Two steps back from C leave A current. D still goes in at the head, not next to A, and
    // becomes current, so one more step back gives C.
    Visit("D");
    EXPECT_FALSE(history.HasForward());
    std::string order;
    for (History::HistLine* l = history.head; l; l = l->next)
        order += l->url.String();
    EXPECT_EQ(order, "DCBA");
    EXPECT_EQ(Text(history.Back()), "C");
}

TEST_F(HistoryTest, SameUrlTwiceGivesTwoLines)
{
    Visit("http://a/");
    Visit("http://a/");
    EXPECT_TRUE(history.HasBack());
    EXPECT_EQ(Text(history.Back()), "http://a/");
}

TEST_F(HistoryTest, QueryPrintsMatchesNewestFirstForPatternsOverFourCharacters)
{
    Visit("http://one.example/x");
    Visit("http://two.example/y");
    Visit("http://other.org/");
    const struct {
        const char* pattern;
        const char* out;
    } kCases[] = {
        {"example", "Matches http://two.example/y\nMatches http://one.example/x\n"},
        {"http", ""},   // four characters: nothing even though it matches
        {"EXAMPLE", ""},   // case-sensitive
        {"other.org", "Matches http://other.org/\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pattern);
        testing::internal::CaptureStdout();
        history.Query(c.pattern);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    }
}
