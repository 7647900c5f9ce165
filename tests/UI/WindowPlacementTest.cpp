/*
 * Checks the rectangle that WindowPlacement::Place gives a new window, worked out from the window
 * it is opened from, the remembered size and the screen.
 */
#include "UI/WindowPlacement.h"

#include <gtest/gtest.h>

TEST(WindowPlacementTest, FirstWindowFitsTheScreenAndLaterOnesStepDownRight)
{
    const QRect wide(0, 0, 1280, 900);
    const QRect small(0, 0, 800, 600);
    const QRect from(100, 80, 700, 500);
    // A step of 30 would put the right edge at 560 + 30 + 700 = 1290, past the screen's 1280, so
    // the new window goes back to (10, 30) and keeps its size.
    const QRect nearCorner(560, 380, 700, 500);
    const struct {
        const char* what;
        const QRect* from;
        QSize remembered;
        QRect screen;
        QRect want;
    } kCases[] = {
        {"first, wide screen", nullptr, QSize(), wide, QRect(10, 30, 1024, 768)},
        {"first, small screen", nullptr, QSize(), small, QRect(0, 0, 800, 600)},
        {"first, remembered size", nullptr, QSize(900, 700), wide, QRect(10, 30, 900, 700)},
        {"first, remembered wider than the screen", nullptr, QSize(2000, 500), small, QRect(0, 30, 800, 500)},
        {"first, screen not at the origin", nullptr, QSize(), QRect(1280, 0, 1920, 1080), QRect(1290, 30, 1024, 768)},
        {"from a window", &from, QSize(900, 700), wide, QRect(130, 110, 700, 500)},
        {"from a window near the corner", &nearCorner, QSize(), wide, QRect(10, 30, 700, 500)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WindowPlacement::Place(c.from, c.remembered, c.screen), c.want);
    }
}
