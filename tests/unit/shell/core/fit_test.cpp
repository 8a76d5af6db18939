/*
 * Checks how a window's first size is fitted to the screen's usable area. Width and height are
 * treated independently: each shrinks to the area, but not below the minimum.
 */
#include "shell/core/fit.h"

#include <gtest/gtest.h>

using korvalun::shell::fit_to_area;
using korvalun::shell::Size;

TEST(FitToArea, ShrinksToTheAreaButNeverBelowTheMinimum) {
    const Size wanted{1280, 860};
    const Size minimum{480, 480};
    struct Case {
        const char* screen;
        Size area;
        Size expected;
    };
    // For an area of 1000 x 320, the width becomes 1000 and the height is raised from 320 to 480,
    // so the result may exceed the area. A side of zero or less is ignored, so -5 x 700 keeps the
    // wanted width of 1280.
    const Case cases[] = {
        {"room to spare", {1920, 1053}, {1280, 860}},
        {"exactly the size", {1280, 860}, {1280, 860}},
        {"small laptop without a window manager", {1024, 600}, {1024, 600}},
        {"1920x1080 at scale 2", {960, 540}, {960, 540}},
        {"narrow but tall", {800, 1200}, {800, 860}},
        {"smaller than the minimum", {400, 300}, {480, 480}},
        {"one side below the minimum", {1000, 320}, {1000, 480}},
        {"no usable area", {0, 0}, {1280, 860}},
        {"nonsense area", {-5, 700}, {1280, 700}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fit_to_area(wanted, minimum, c.area), c.expected) << c.screen;
    }
}

TEST(FitToArea, WithoutMinimumOrWithOneLargerThanWanted) {
    // The parentheses around Size{300, 200} keep the macro from splitting it at the comma.
    EXPECT_EQ(fit_to_area({1280, 860}, std::nullopt, {300, 200}), (Size{300, 200}));
    // A minimum above the wanted size does not make the first size larger than wanted.
    EXPECT_EQ(fit_to_area({400, 400}, Size{480, 480}, {300, 300}), (Size{400, 400}));
}
