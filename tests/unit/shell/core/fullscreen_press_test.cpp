// When a page may take the screen: only while it handles a real press, once for each press,
// and never with the press that just left full screen.
#include <gtest/gtest.h>

#include <cstdint>

#include "shell/core/user_input.h"

namespace {

using korvalun::shell::UserInput;

constexpr std::int64_t ms = 1000;

TEST(UserInputFullscreen, OneEntryForEachFreshPress) {
    UserInput input;
    EXPECT_FALSE(input.take_press_for_fullscreen(5000 * ms));  // no press at all

    input.pressed(10000 * ms);
    EXPECT_TRUE(input.take_press_for_fullscreen(10200 * ms));
    EXPECT_FALSE(input.take_press_for_fullscreen(10300 * ms));  // the press is used up

    // A timer that outlives the press: the engine would still call it the user's gesture.
    input.pressed(20000 * ms);
    EXPECT_FALSE(input.take_press_for_fullscreen(22500 * ms));
    input.pressed(30000 * ms);
    EXPECT_TRUE(input.take_press_for_fullscreen(30000 * ms + UserInput::handling_window_us));

    // Full screen and print are counted apart: one press may do both, each once.
    input.pressed(40000 * ms);
    EXPECT_TRUE(input.take_press_for_print(40100 * ms));
    EXPECT_TRUE(input.take_press_for_fullscreen(40100 * ms));
}

TEST(UserInputFullscreen, TheKeyThatLeftDoesNotEnterAgain) {
    UserInput input;
    input.pressed(10000 * ms);  // Escape
    input.use_up_press_for_fullscreen();
    EXPECT_FALSE(input.take_press_for_fullscreen(10400 * ms));
    input.pressed(12000 * ms);  // the user's next press counts again
    EXPECT_TRUE(input.take_press_for_fullscreen(12100 * ms));
}

}  // namespace
