// PageArrival: the worker reports a navigation's steps and body while the
// window reads them, and the status bar's words for them.
#include "Engine/Loading/PageArrival.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

// One thread writes and another reads the same PageArrival with no waiting between them, so the
// reads land at arbitrary points of the load. What can be checked during the race is the content
// of the copy; the totals are checked after the join.
TEST(PageArrivalThreadTest, TheWindowReadsWhatTheWorkerReports)
{
    PageArrival arrival;
    // Begin comes before the worker starts, so the reports find a navigation already under way.
    arrival.Begin("http://a/page.html");
    const std::string piece = "<p>words</p>";
    constexpr int kPieces = 2000;
    std::thread worker([&] {
        // The Report functions are static and take no object. The scope ties this thread to the
        // arrival for as long as it lives, and that is how they find it.
        PageArrival::Scope scope(&arrival);
        PageArrival::ReportStep(PageArrival::Step::kWaiting, "a");
        PageArrival::ReportHead(200, false, "text/html", "utf-8", "", int64_t(piece.size()) * kPieces);
        // The last argument is the running total, not the size of this piece: with 12 bytes a
        // piece it goes 12, 24 and so on up to 24000, the length given in the head.
        for (int i = 0; i < kPieces; i++)
            PageArrival::ReportBody(piece.data(), piece.size(), int64_t(piece.size()) * (i + 1));
        arrival.End();
    });
    // Whatever the window reads is a prefix of the body, never torn.
    for (int i = 0; i < 200; i++) {
        // The worker may go on, or end and drop the copy, between Read and Bytes. The loop below
        // therefore goes by the size of what was fetched and not by look.kept.
        PageArrival::Look look = arrival.Read();
        std::string bytes;
        arrival.Bytes(0, look.kept, &bytes);
        for (size_t at = 0; at + piece.size() <= bytes.size(); at += piece.size())
            ASSERT_EQ(bytes.compare(at, piece.size(), piece), 0);
    }
    // After the join no report can come any more, so the final values are fixed.
    worker.join();
    PageArrival::Look look = arrival.Read();
    EXPECT_EQ(look.url, "http://a/page.html");
    EXPECT_EQ(look.step, PageArrival::Step::kEnded);
    EXPECT_EQ(look.received, int64_t(piece.size()) * kPieces);
    EXPECT_EQ(look.kept, 0u) << "the copy goes once the answer is whole";
    // A thread that fetches no navigation reports to nobody.
    PageArrival::ReportBody("x", 1, 1);
    // This thread has no scope, so the report finds no arrival and the total stays at 24000.
    EXPECT_EQ(arrival.Read().received, look.received);
    // A new navigation starts afresh.
    arrival.Begin("http://a/next.html");
    // The generation goes up by one with each Begin here, which lets a reader tell a new
    // navigation from more of the old one.
    EXPECT_EQ(arrival.Read().generation, look.generation + 1);
    EXPECT_EQ(arrival.Read().received, 0);
}

TEST(PageArrivalTest, TheStatusBarSaysHowFarALoadCame)
{
    // A Look is filled by hand, so the wording is tested without a thread or a load. An expected
    // size of -1 means the length is not known, and the "of" part is then left out.
    auto at = [](PageArrival::Step step, int64_t received, int64_t expected) {
        PageArrival::Look look;
        look.step = step;
        look.host = "example.org";
        look.received = received;
        look.expected = expected;
        return ArrivalText(look);
    };
    // 120 * 1024 is 120 KB and 2202009 / 1048576 is 2.1 MB. 1023 is still told in bytes, and 1536,
    // which is 1.5 KB, is rounded to a whole 2 KB.
    const struct {
        std::string text;
        const char* want;
    } kCases[] = {
        {at(PageArrival::Step::kLookingUp, 0, -1), "Looking up example.org\u2026"},
        {at(PageArrival::Step::kConnecting, 0, -1), "Connecting to example.org\u2026"},
        {at(PageArrival::Step::kWaiting, 0, -1), "Waiting for example.org\u2026"},
        {at(PageArrival::Step::kReceiving, 1, 1), "Receiving: 1 byte of 1 byte"},
        {at(PageArrival::Step::kReceiving, 120 * 1024, 2202009), "Receiving: 120 KB of 2.1 MB"},
        {at(PageArrival::Step::kReceiving, 1023, -1), "Receiving: 1023 bytes"},
        {at(PageArrival::Step::kReceiving, 1536, -1), "Receiving: 2 KB"},
        {at(PageArrival::Step::kNone, 0, -1), ""},
        {at(PageArrival::Step::kEnded, 10, 10), ""},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.text, c.want);
}
