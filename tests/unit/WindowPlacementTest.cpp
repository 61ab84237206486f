// The centring rule and size limits.
#include "app/WindowPlacement.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

// Bounds and work area are equal here, so the cases vary only in the area and the scale.
Monitor monitorWithWorkArea(LogicalRect workArea, double scale) {
    return Monitor{.name = "m", .bounds = workArea, .workArea = workArea, .scaleFactor = scale};
}

TEST(WindowPlacement, CentresInTheWorkAreaInPhysicalPixels) {
    struct Case {
        LogicalRect workArea;
        double scale;
        LogicalPosition expected;
    };
    // The halved gap is truncated in physical pixels before the offset is added. In the second
    // case (1055 - 840) / 2 = 107.5 becomes 107, and the panel's 25 makes 132. In the fourth,
    // (1025 - 1280) / 2 = -127.5 becomes -127.
    const Case cases[] = {
        // 1440 x 875 points at scale 2: (160, 35) pixels from the corner, (80, 17.5) points.
        {{0, 0, 1440, 875}, 2, {80, 17.5}},
        // The work area's own offset (a top panel) is added.
        {{0, 25, 1920, 1055}, 1, {320, 132}},
        {{1920, 0, 1920, 1080}, 1, {2240, 120}},
        // Smaller than the window: a negative offset, truncated toward zero.
        {{0, 0, 1025, 701}, 1, {-127, -69}},
        {{0, 0, 1024, 700}, 1.5, {-128, -70}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(centredContentPosition({1280, 840}, monitorWithWorkArea(c.workArea, c.scale)),
                  c.expected)
            << c.workArea.width << "x" << c.workArea.height << "@" << c.scale;
    }
}

TEST(WindowPlacement, UsesTheBoundsWhenTheDisplayHasNoWorkArea) {
    // A zero-sized work area means there is none; centring in it would give (-640, -420).
    Monitor monitor{.name = "m", .bounds = {0, 0, 1920, 1080}, .workArea = {}, .scaleFactor = 1};
    EXPECT_EQ(centredContentPosition({1280, 840}, monitor), (LogicalPosition{320, 120}));
}

TEST(WindowPlacement, ClampsEachSideToTheLimits) {
    // An absent limit leaves that end open.
    EXPECT_EQ(clampContentSize({800, 600}, LogicalSize{1024, 700}, std::nullopt),
              (LogicalSize{1024, 700}));
    EXPECT_EQ(clampContentSize({1280, 840}, LogicalSize{1024, 700}, std::nullopt),
              (LogicalSize{1280, 840}));
    // Each side is limited on its own: the width is cut to 1000 while the height of 500 stays, so
    // the proportions may change.
    EXPECT_EQ(clampContentSize({1280, 500}, std::nullopt, LogicalSize{1000, 2000}),
              (LogicalSize{1000, 500}));
}

} // namespace
} // namespace dovrel

namespace dovrel {
namespace {

TEST(PixelConversion, RoundsToTheNearestPixelHalvesAwayFromZero) {
    struct Case {
        double logical;
        double scale;
        std::int32_t physical;
    };
    // The product is rounded, not the logical value: 10.25 x 2 = 20.5 gives 21. Rounding halves to
    // even would turn 4.5 into 4 instead of 5.
    const Case cases[] = {{10, 1, 10},   {10, 2, 20},      {10.25, 2, 21}, {0.5, 1, 1},
                          {-0.5, 1, -1}, {-10.25, 2, -21}, {3, 1.5, 5},    {1.4, 1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(toPhysicalPixels(c.logical, c.scale), c.physical)
            << c.logical << " x " << c.scale;
    }
    EXPECT_EQ(toPhysical(LogicalSize{-3, 2.5}, 2), (PhysicalSize{0, 5})); // never negative
    // Unlike a size, a position keeps its sign, since a monitor or window may lie left of the
    // origin.
    EXPECT_EQ(toPhysical(LogicalPosition{-3, 2.5}, 2), (PhysicalPosition{-6, 5}));
    // The way back divides without rounding, so an odd pixel count gives a half.
    EXPECT_EQ(toLogical(PhysicalSize{5, 4}, 2), (LogicalSize{2.5, 2}));
    EXPECT_EQ(toLogical(PhysicalPosition{-5, 4}, 2), (LogicalPosition{-2.5, 2}));
}

} // namespace
} // namespace dovrel
