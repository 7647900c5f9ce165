// The download budget of a page's pictures: each picture gets its own
// limit or what is left, a spent budget refuses with one line per page, a
// new page starts afresh, and the body limit is the calling thread's own.
#include "Engine/Loading/PictureBudget.h"
#include "tests/Support/TextCount.h"

#include <gtest/gtest.h>

#include <thread>

TEST(PictureBudgetTest, PicturesShareThePagesBudgetUntilANewPage)
{
    PictureBudget budget(100);
    struct Step {
        const char* what;
        int64_t limit;     // the picture's own
        int64_t allowed;   // what Allow answers
        int64_t brought;   // then charged
    };
    const Step kSteps[] = {
        {"its own limit when it is less than what is left", 40, 40, 40},
        {"the whole budget when it names none", 0, 60, 0},
        {"what is left when its limit is more", 80, 60, 60},
        {"nothing once the page has brought its budget", 10, 0, 0},
        {"nothing again, silently", 10, 0, 0},
    };
    testing::internal::CaptureStderr();
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(budget.Allow("http://h/p.png", s.limit), s.allowed);
        budget.Charge(s.brought);
    }
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(said, "\n"), 1u) << said;
    EXPECT_NE(said.find("http://h/p.png and the page's later pictures are not fetched"), std::string::npos) << said;
    EXPECT_EQ(budget.Used(), 100);

    // Another page, told from another thread: the whole budget again, and
    // its own line once it is spent.
    std::thread([&budget] { budget.NewPage(); }).join();
    EXPECT_EQ(budget.Used(), 0);
    EXPECT_EQ(budget.Allow("http://h/q.png", 150), 100);
    budget.Charge(100);
    testing::internal::CaptureStderr();
    EXPECT_EQ(budget.Allow("http://h/q.png", 1), 0);
    EXPECT_EQ(Count(testing::internal::GetCapturedStderr(), "PictureBudget: "), 1u);
}

TEST(PictureBudgetTest, TheBodyLimitBelongsToTheThreadAndItsScopes)
{
    EXPECT_EQ(PictureBudget::LimitOfThisThread(), 0);
    {
        PictureBudget::Scope outer(64);
        {
            PictureBudget::Scope inner(8);
            EXPECT_EQ(PictureBudget::LimitOfThisThread(), 8);
            int64_t elsewhere = -1;
            std::thread([&elsewhere] { elsewhere = PictureBudget::LimitOfThisThread(); }).join();
            EXPECT_EQ(elsewhere, 0);
        }
        EXPECT_EQ(PictureBudget::LimitOfThisThread(), 64);
    }
    EXPECT_EQ(PictureBudget::LimitOfThisThread(), 0);
}
