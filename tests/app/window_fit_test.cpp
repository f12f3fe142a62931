// The window within the screen's available area at any scale and screen size.
#include <gtest/gtest.h>

#include "app/window_fit.h"

namespace tallowin::app {
namespace {

TEST(FitWindow, KeepsTheNaturalSizeWhereItFitsAndScrollsWhereNot) {
    const TFrame frame{1, 30, 1, 1};  // borders and a title bar
    struct Case {
        const char* screen;
        TRect available;
        int wantedX, wantedY;
        TRect expected;
    };
    const Case cases[] = {
        // 1920 x 1080 at scale 1, a 40-pixel panel: all of it, where it was asked for.
        {"1920x1080 @1", {0, 0, 1920, 1040}, 100, 100, {100, 100, 569, 523}},
        // The same screen at scale 2 (960 x 520 logical): too short, so a vertical bar
        // (12 pixels) widens it and the height is what the screen leaves.
        {"1920x1080 @2", {0, 0, 960, 520}, 100, 100, {100, 30, 581, 489}},
        // 800 x 600 at scale 2: cut both ways.
        {"800x600 @2", {0, 0, 400, 300}, 0, 0, {1, 30, 398, 269}},
        // A second screen to the right, the window asked for partly off its right edge.
        {"second screen", {1920, 0, 1280, 1024}, 3000, 700, {2630, 500, 569, 523}},
        // Wide but short: a vertical bar, and the width still fits.
        {"1366x580 @1", {0, 0, 1366, 540}, 10, 10, {10, 30, 581, 509}},
        // Narrow but tall: a horizontal bar makes it taller, as far as the screen allows.
        {"560x1000 @1", {0, 0, 560, 1000}, 0, 0, {1, 30, 558, 535}},
    };
    for (const auto& c : cases) {
        const TRect got = FitWindow(569, 523, 12, frame, c.available, c.wantedX, c.wantedY);
        EXPECT_EQ(got.x, c.expected.x) << c.screen;
        EXPECT_EQ(got.y, c.expected.y) << c.screen;
        EXPECT_EQ(got.width, c.expected.width) << c.screen;
        EXPECT_EQ(got.height, c.expected.height) << c.screen;
        // Frame included, nothing lies outside the available area.
        EXPECT_GE(got.x - frame.left, c.available.x) << c.screen;
        EXPECT_GE(got.y - frame.top, c.available.y) << c.screen;
        EXPECT_LE(got.x + got.width + frame.right, c.available.x + c.available.width) << c.screen;
        EXPECT_LE(got.y + got.height + frame.bottom, c.available.y + c.available.height)
            << c.screen;
    }
}

TEST(CentreWindow, CentresTheFrameOnTheAvailableArea) {
    int x = 0;
    int y = 0;
    CentreWindow(569, 523, {1, 30, 1, 1}, {0, 0, 1920, 1040}, x, y);
    EXPECT_EQ(x, (1920 - 571) / 2 + 1);
    EXPECT_EQ(y, (1040 - 554) / 2 + 30);
}

}  // namespace
}  // namespace tallowin::app
