/*
 * Feeds UserInput presses, navigations and loads at made-up times and checks which later
 * navigations, downloads and prints it credits to the user. A press comes first, classify then
 * judges a navigation, and load_went_ahead and load_started tie that verdict to a load, so that a
 * redirect can be judged by what led to it. Times are passed in as arguments, so windows of many
 * seconds are tested without waiting.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "shell/core/user_input.h"

namespace korvalun::shell {
namespace {

using K = NavigationFacts::Kind;
// Times are in microseconds, like press_window_us and download_window_us.
constexpr std::int64_t second = std::int64_t{1000} * 1000;
// The redirect differs from the script only in its second field, so that field alone lets it carry
// on a chain the user began.
const NavigationFacts click{K::link, false, true};
const NavigationFacts script{K::other, false, false};
const NavigationFacts redirect{K::other, true, false};

// The user's click at `at` goes ahead and starts its load.
void click_starts_load(UserInput& input, std::int64_t at) {
    input.pressed(at);
    // A failed ASSERT leaves only this helper, not the test that called it, so later failures in
    // the same row may merely follow from this one.
    ASSERT_EQ(input.classify(click, at), Initiator::user);
    input.load_went_ahead(click, Initiator::user, at);
    input.load_started(at);
}

// Every row starts with a click whose load begins at 10 s. A redirect 14 s later still belongs to
// the user, and one 15 s later does not.
TEST(UserInput, ARedirectIsTheUsersOnlyInTheLoadThatThePressStarted) {
    struct Case {
        const char* what;
        std::function<void(UserInput&)> then;  // after the click at 10 s
        std::int64_t redirect_at;
        Initiator expected;
    };
    // Builds a step that runs later, so the time is captured by value: the outer call has returned
    // by then.
    const auto another_load = [](std::int64_t at) {
        return [at](UserInput& input) {
            ASSERT_EQ(input.classify(script, at), Initiator::page);
            input.load_went_ahead(script, Initiator::page, at);
            input.load_started(at);
        };
    };
    // A redirect classed as the user's uses up the chain unless load_went_ahead reports it.
    // Without that report a second redirect at 11 s is the page's; with it, one at 12 s is still
    // the user's.
    const std::vector<Case> cases = {
        {"the clicked load redirects within its time", [](UserInput&) {}, 24 * second,
         Initiator::user},
        {"too late after the load began", [](UserInput&) {}, 25 * second, Initiator::page},
        {"one launch for one chain",
         [](UserInput& input) {
             EXPECT_EQ(input.classify(redirect, 11 * second), Initiator::user);
         },
         11 * second, Initiator::page},
        {"a redirect that stays inside keeps the chain the user's",
         [](UserInput& input) {
             EXPECT_EQ(input.classify(redirect, 11 * second), Initiator::user);
             input.load_went_ahead(redirect, Initiator::user, 11 * second);
         },
         12 * second, Initiator::user},
        {"the clicked load failed and the failure page tries its address again",
         [&](UserInput& input) {
             input.load_ended();
             another_load(12 * second)(input);
         },
         12 * second, Initiator::page},
        {"another load replaced the clicked one", another_load(11 * second), 11 * second,
         Initiator::page},
        {"the clicked load committed its document",
         [](UserInput& input) { input.document_committed(); }, 11 * second, Initiator::page},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each row keeps presses and loads from leaking into the next one.
        UserInput input;
        click_starts_load(input, 10 * second);
        c.then(input);
        // Asking can change the state, as the row with one launch shows, so the verdict is asked
        // for once.
        EXPECT_EQ(input.classify(redirect, c.redirect_at), c.expected);
    }
}

// The two rounds break the tie between click and load in different ways: a page's navigation comes
// between them, or the load begins 3 s after the click. The redirect at 13 s would be early enough
// in itself, so its age does not decide either round.
TEST(UserInput, OnlyTheLoadRightAfterTheUsersNavigationIsTheUsers) {
    for (const bool script_after_click : {true, false}) {
        SCOPED_TRACE(script_after_click ? "a script's navigation went ahead after the click"
                                        : "the click moved a frame; a load began much later");
        UserInput input;
        input.pressed(10 * second);
        ASSERT_EQ(input.classify(click, 10 * second), Initiator::user);
        input.load_went_ahead(click, Initiator::user, 10 * second);
        if (script_after_click) {
            input.load_went_ahead(script, Initiator::page, 10 * second);
        }
        input.load_started(script_after_click ? 10 * second : 13 * second);
        EXPECT_EQ(input.classify(redirect, 13 * second), Initiator::page);
    }
}

TEST(UserInput, AKeyHeldDownIsOnePress) {
    constexpr std::uint32_t x = 53;
    constexpr std::uint32_t y = 29;
    UserInput input;
    input.key_pressed(x, 10 * second);
    input.key_pressed(x, 11 * second);  // the keyboard repeating it
    input.key_pressed(x, 12 * second);
    // One microsecond after the last repeat, a repeat taken for a press would still be fresh. Only
    // the press at 10 s counts, and by now it is too old.
    EXPECT_FALSE(input.handling_press(12 * second + 1, UserInput::press_window_us));
    EXPECT_EQ(input.classify(click, 12 * second + 1), Initiator::page);

    // Without this release the press at 13 s would pass for one more repeat.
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

// Downloads have their own claim on a press: classing the click does not use it up, but taking it
// for a download does.
TEST(UserInput, APressSavesOneDownloadWhileItIsFresh) {
    UserInput input;
    EXPECT_FALSE(input.take_press_for_download(1 * second));  // no press yet
    input.pressed(10 * second);
    // The link the press followed uses the press for its navigation; its answer becomes the
    // download a moment later and still counts as the user's.
    ASSERT_EQ(input.classify(click, 10 * second), Initiator::user);
    EXPECT_TRUE(input.take_press_for_download(12 * second));
    EXPECT_FALSE(input.take_press_for_download(12 * second + 1));  // a second one asks
    // The earlier press has been taken, so a new one is needed for the next check to be about age
    // alone.
    input.pressed(20 * second);
    EXPECT_FALSE(input.take_press_for_download(20 * second + UserInput::download_window_us + 1));
}

}  // namespace
}  // namespace korvalun::shell
