// The background decoder: jobs from several threads, results in each job,
// and the admission test that holds pictures to a caller's budget.
#include "Platform/Graphics/BitmapDecoder.h"

#include "tests/Support/TestPaths.h"
#include "tests/Support/TestPictures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

TEST(BitmapDecoderThreadTest, JobsFromManyThreadsEachGetTheirPicture)
{
    std::atomic<int> finished{0};
    std::mutex lock;
    // The pairs are filled by four threads at once, so each push happens under lock. The side
    // travels with its job so the check below can tell whose picture came back.
    std::vector<std::pair<int, std::shared_ptr<DecodeJob>>> jobs;
    std::vector<std::thread> askers;
    for (int t = 0; t < 4; t++) {
        askers.emplace_back([&, t] {
            for (int i = 0; i < 10; i++) {
                // Sides run from 1 to 40 without a repeat, for example t = 2 and i = 3 give 24. A
                // result delivered to the wrong job therefore shows up as wrong bounds.
                int side = 1 + t * 10 + i;
                auto job = BitmapDecoder::Decode(EncodePicture(SolidPicture(side, side, 0xFF00FF00), "PNG"), {},
                    [&] { finished++; });
                // The lock is taken after Decode returns, so the calls themselves still overlap
                // between threads.
                std::lock_guard<std::mutex> guard(lock);
                jobs.emplace_back(side, job);
            }
        });
    }
    for (std::thread& t : askers)
        t.join();
    // Joining the threads only proves that the jobs were asked for. WaitIdle must come before the
    // counts and outcomes are read.
    BitmapDecoder::WaitIdle();
    EXPECT_EQ(BitmapDecoder::Pending(), 0);
    EXPECT_EQ(finished.load(), 40);
    for (auto& [side, job] : jobs) {
        SCOPED_TRACE(side);
        ASSERT_TRUE(job->IsOver());
        EXPECT_EQ(job->GetOutcome(), DecodeJob::Outcome::kDecoded);
        std::unique_ptr<BBitmap> bitmap = job->TakeBitmap();
        ASSERT_NE(bitmap, nullptr);
        // Bounds are inclusive: a picture 24 pixels wide has its right edge at 23.
        EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, float(side - 1), float(side - 1)));
        EXPECT_EQ(bitmap->PixelAt(0, 0), 0xFF00FF00u);
        EXPECT_EQ(job->TakeBitmap(), nullptr) << "handed over once";
    }
}

TEST(BitmapDecoderThreadTest, AdmissionUndecodableAndFiles)
{
    std::string dir = MakeTempDir("velnor-decoder");
    ASSERT_FALSE(dir.empty());
    ScopedRemove cleanup{dir};
    std::string path = WriteTestFile(dir, "red.gif", kRedGif);
    // The capture has to span WaitIdle, because the size message is written while a job is being
    // worked on.
    testing::internal::CaptureStderr();
    // The admission test sees the declared size before any pixel exists.
    std::atomic<int> askedWidth{0};
    auto refused = BitmapDecoder::Decode(EncodePicture(SolidPicture(30, 20, 0xFFFF0000), "PNG"),
        [&](int32 w, int32 h) {
            // Packs both sides into one number, 30 * 1000 + 20 = 30020, so swapped or missing
            // arguments fail the check.
            askedWidth = w * 1000 + h;
            return false;
        },
        {});
    auto garbage = BitmapDecoder::Decode("not a picture", {}, {});
    // A header declaring 20000 x 20000 is refused by the platform's limits,
    // before the admission test is asked.
    std::atomic<bool> bombAsked{false};
    // The assignment also returns true, so this test would admit the picture if it were asked. The
    // failure can then only come from the platform's own limit.
    auto bomb = BitmapDecoder::Decode(PngHeaderOnly(20000, 20000), [&](int32, int32) { return bombAsked = true; }, {});
    auto file = BitmapDecoder::DecodeFile(path, {}, {});
    // A file that does not exist still yields a job, and its failure is read from the outcome.
    auto missing = BitmapDecoder::DecodeFile(dir + "/none.png", {}, {});
    BitmapDecoder::WaitIdle();
    std::string said = testing::internal::GetCapturedStderr();

    EXPECT_EQ(refused->GetOutcome(), DecodeJob::Outcome::kRefused);
    EXPECT_EQ(askedWidth.load(), 30020);
    EXPECT_EQ(refused->TakeBitmap(), nullptr);
    EXPECT_EQ(garbage->GetOutcome(), DecodeJob::Outcome::kUndecodable);
    EXPECT_EQ(bomb->GetOutcome(), DecodeJob::Outcome::kUndecodable);
    EXPECT_FALSE(bombAsked.load());
    EXPECT_NE(said.find("declared size 20000x20000 is too large"), std::string::npos) << said;
    EXPECT_EQ(file->GetOutcome(), DecodeJob::Outcome::kDecoded);
    std::unique_ptr<BBitmap> red = file->TakeBitmap();
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->PixelAt(0, 0), 0xFFFF0000u);
    EXPECT_EQ(missing->GetOutcome(), DecodeJob::Outcome::kUndecodable);
}
