#include <gtest/gtest.h>

#include <cstdint>

#include "shell/core/user_input.h"

namespace korvalun::shell {
namespace {

using K = NavigationFacts::Kind;
constexpr std::int64_t second = 1000 * 1000;
const NavigationFacts click{K::link, false, true};
const NavigationFacts script{K::other, false, false};
const NavigationFacts redirect{K::other, true, false};

// The user's click at `at` goes ahead and starts its load.
void click_starts_load(UserInput& input, std::int64_t at) {
    input.pressed(at);
    ASSERT_EQ(input.classify(click, at), Initiator::user);
    input.load_went_ahead(click, Initiator::user, at);
    input.load_started(at);
}

TEST(UserInput, ARedirectIsTheUsersOnlyInTheLoadThatThePressStarted) {
    {
        SCOPED_TRACE("the clicked load redirects: once, within its time");
        UserInput input;
        click_starts_load(input, 10 * second);
        EXPECT_EQ(input.classify(redirect, 24 * second), Initiator::user);
        EXPECT_EQ(input.classify(redirect, 24 * second), Initiator::page);
    }
    {
        SCOPED_TRACE("a redirect that stays inside keeps the chain the user's");
        UserInput input;
        click_starts_load(input, 10 * second);
        EXPECT_EQ(input.classify(redirect, 11 * second), Initiator::user);
        input.load_went_ahead(redirect, Initiator::user, 11 * second);
        EXPECT_EQ(input.classify(redirect, 12 * second), Initiator::user);
    }
    {
        SCOPED_TRACE("too late after the load began");
        UserInput input;
        click_starts_load(input, 10 * second);
        EXPECT_EQ(input.classify(redirect, 25 * second), Initiator::page);
    }
    {
        SCOPED_TRACE("the clicked load failed; the automatic retry of its address redirects");
        UserInput input;
        click_starts_load(input, 10 * second);
        input.load_ended();
        EXPECT_EQ(input.classify(script, 12 * second), Initiator::page);
        input.load_went_ahead(script, Initiator::page, 12 * second);
        input.load_started(12 * second);
        EXPECT_EQ(input.classify(redirect, 12 * second), Initiator::page);
    }
    {
        SCOPED_TRACE("another load replaced the clicked one before it failed");
        UserInput input;
        click_starts_load(input, 10 * second);
        input.load_went_ahead(script, Initiator::page, 11 * second);
        input.load_started(11 * second);
        EXPECT_EQ(input.classify(redirect, 11 * second), Initiator::page);
    }
    {
        SCOPED_TRACE("a script's navigation went ahead after the click, before any load began");
        UserInput input;
        input.pressed(10 * second);
        ASSERT_EQ(input.classify(click, 10 * second), Initiator::user);
        input.load_went_ahead(click, Initiator::user, 10 * second);
        input.load_went_ahead(script, Initiator::page, 10 * second);
        input.load_started(10 * second);
        EXPECT_EQ(input.classify(redirect, 11 * second), Initiator::page);
    }
    {
        SCOPED_TRACE("the click moved a frame; a main-frame load much later is not the user's");
        UserInput input;
        input.pressed(10 * second);
        ASSERT_EQ(input.classify(click, 10 * second), Initiator::user);
        input.load_went_ahead(click, Initiator::user, 10 * second);
        input.load_started(13 * second);
        EXPECT_EQ(input.classify(redirect, 13 * second), Initiator::page);
    }
    {
        SCOPED_TRACE("the clicked load committed its document");
        UserInput input;
        click_starts_load(input, 10 * second);
        input.document_committed();
        EXPECT_EQ(input.classify(redirect, 11 * second), Initiator::page);
    }
}

TEST(UserInput, AKeyHeldDownIsOnePress) {
    constexpr std::uint32_t x = 53;
    constexpr std::uint32_t y = 29;
    UserInput input;
    input.key_pressed(x, 10 * second);
    input.key_pressed(x, 11 * second);  // the keyboard repeating it
    input.key_pressed(x, 12 * second);
    EXPECT_FALSE(input.handling_press(12 * second + 1, UserInput::press_window_us));
    EXPECT_EQ(input.classify(click, 12 * second + 1), Initiator::page);

    input.key_released(x);
    input.key_pressed(x, 13 * second);  // pressed again: a fresh press
    EXPECT_EQ(input.classify(click, 13 * second), Initiator::user);

    input.key_pressed(y, 20 * second);  // another key while x is still down
    EXPECT_EQ(input.classify(click, 20 * second), Initiator::user);

    // The releases went to another window while the keyboard was away: the next press of
    // either key is a press.
    input.keys_lost();
    input.key_pressed(x, 30 * second);
    EXPECT_EQ(input.classify(click, 30 * second), Initiator::user);
    input.key_pressed(y, 40 * second);
    EXPECT_TRUE(input.take_press_for_print(40 * second));
}

}  // namespace
}  // namespace korvalun::shell
