/*
 * Checks the rules around the lock: how preferences are written and read, when an idle public
 * session is warned and forgotten, how long a wrong password waits, and what the lock does to user
 * input. The first groups call functions that depend on their arguments alone, with idle times and
 * limits passed in as numbers. The last two tests join a LockState to a UserInput and drive both
 * with made-up times, so the order of the calls is what they test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "shell/core/lock_rules.h"
#include "shell/core/user_input.h"

namespace korvalun::shell {
namespace {

// Microseconds, the unit of UserInput::handling_window_us. Starting from a 64-bit value keeps
// products such as 12 * second in 64 bits.
constexpr std::int64_t second = std::int64_t{1000} * 1000;

TEST(LockRules, PreferencesReadBackWhatWasWrittenAndFallBackValueByValue) {
    for (const Preferences written :
         {Preferences{}, Preferences{LockAfter::minutes_5, true},
          Preferences{LockAfter::minutes_15, false}, Preferences{LockAfter::minutes_60, true}}) {
        EXPECT_EQ(parse_preferences(preferences_text(written)), written);
    }
    struct Case {
        const char* text;
        // nullopt means the text was no readable object at all. That differs from an object with
        // nothing in it, which reads as the defaults.
        std::optional<Preferences> read;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"[1]", std::nullopt},
        {"{\"lock_after\":", std::nullopt},
        {"{}", Preferences{}},
        // A value this version does not know leaves that one choice at its default only.
        {R"({"lock_after":"7","notification_text":"always_hidden"})",
         Preferences{LockAfter::never, true}},
        {R"({"lock_after":15,"notification_text":"always_hidden"})",
         Preferences{LockAfter::never, true}},
        {R"({"lock_after":"60","notification_text":true})", Preferences{LockAfter::minutes_60}},
        {R"({"lock_after":"5","extra":{"from":"a newer version"}})",
         Preferences{LockAfter::minutes_5}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_preferences(c.text), c.read) << c.text;
    }
}

// A public computer's choice is written only when it is made: another's file stays as an
// earlier version wrote it.
TEST(LockRules, APublicComputersChoiceIsKeptAndOnlyThen) {
    // The third value marks a public computer and the fourth is the time after which its session
    // is forgotten. That time is kept apart from lock_after: here 15 minutes against 5.
    const Preferences public_computer{LockAfter::minutes_5, true, true, LockAfter::minutes_15};
    EXPECT_EQ(parse_preferences(preferences_text(public_computer)), public_computer);
    const Preferences until_closed{LockAfter::never, false, true, LockAfter::never};
    EXPECT_EQ(parse_preferences(preferences_text(until_closed)), until_closed);
    // The exact text matters here: with the third value false, neither keep nor forget_after may
    // appear.
    EXPECT_EQ(preferences_text(Preferences{LockAfter::minutes_5, true}),
              "{\n  \"lock_after\": \"5\",\n  \"notification_text\": \"always_hidden\"\n}\n");
    // The two members are read independently: forget_after is taken even though keep says that
    // nothing is to be forgotten.
    EXPECT_EQ(parse_preferences(R"({"keep":"everything","forget_after":"5"})"),
              (Preferences{LockAfter::never, false, false, LockAfter::minutes_5}));
}

TEST(LockRules, APublicSessionIsForgottenAfterItsTimeWithANoticeBefore) {
    using enum SessionIdle::Step;
    struct Case {
        // Both in seconds. A limit of 0 means that no idle time ends the session.
        std::int64_t idle, limit;
        SessionIdle step;
    };
    // The notice starts 30 seconds before the end, or at half of the limit where that is shorter.
    // With 300 it starts at 270 with 30 left; with 6 it starts at 3 with 3 left. The number beside
    // warn is the time still left, so it is 1 at 299.
    const Case cases[] = {
        {100000, 0, {}},  // only when the window closes
        {0, 300, {}},
        {269, 300, {}},
        {270, 300, {warn, 30}},  // half a minute before
        {299, 300, {warn, 1}},
        {300, 300, {forget, 0}},
        {4000, 300, {forget, 0}},
        {2, 6, {}},  // a short time warns for half of it
        {3, 6, {warn, 3}},
        {6, 6, {forget, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(public_session_idle(c.idle, c.limit), c.step) << c.idle << " of " << c.limit;
    }
}

TEST(LockRules, LockAfterNamesAndTimes) {
    // Never is written as 0 seconds, the value that also means no time limit in
    // public_session_idle.
    EXPECT_EQ(lock_after_seconds(LockAfter::never), 0);
    EXPECT_EQ(lock_after_seconds(LockAfter::minutes_5), 300);
    EXPECT_EQ(lock_after_seconds(LockAfter::minutes_60), 3600);
    for (const char* name : {"never", "5", "15", "60"}) {
        // An ASSERT, because the next line dereferences the result.
        ASSERT_TRUE(parse_lock_after(name)) << name;
        EXPECT_EQ(lock_after_name(*parse_lock_after(name)), name);
    }
    // Names must match exactly: no spaces are taken off, case counts, and a number that is not
    // among the choices is refused, so 30 fails although 15 and 60 pass.
    for (const char* name : {"", "0", "Never", " 5", "5 ", "-5", "30"}) {
        EXPECT_FALSE(parse_lock_after(name)) << name;
    }
}

TEST(LockRules, EachWrongPasswordWaitsLongerUpToACap) {
    // A count below one is no failure, so there is nothing to wait for.
    EXPECT_EQ(unlock_delay_ms(-1), 0);
    EXPECT_EQ(unlock_delay_ms(0), 0);
    EXPECT_EQ(unlock_delay_ms(1), 1000);
    EXPECT_EQ(unlock_delay_ms(2), 2000);
    EXPECT_EQ(unlock_delay_ms(3), 4000);
    // Starts at 2 so that each step is compared with a real failure before it. Equal waits are
    // allowed, since the cap repeats.
    for (int failures = 2; failures < 100; ++failures) {
        EXPECT_GE(unlock_delay_ms(failures), unlock_delay_ms(failures - 1));
    }
    // Doubling from 1000 gives 1000, 2000, 4000, 8000 and 16000; the sixth would be 32000 and is
    // held at 30000.
    EXPECT_EQ(unlock_delay_ms(6), 30000);
    // Doubling this many times would overflow, so the cap must hold however large the count is.
    EXPECT_EQ(unlock_delay_ms(1 << 30), 30000);
}

// A locked window is no user at all: no press counts, one from just before the lock is gone,
// and after the unlock only a new press does.
TEST(LockRules, ALockedWindowCountsAsNoAct) {
    const NavigationFacts click{NavigationFacts::Kind::link, false, true};
    LockState lock;
    UserInput input(lock);
    // Pressed before the lock and asked about at the same instant below, so the press is not too
    // old: only the lock can make it not count.
    input.pressed(10 * second);
    lock.set_locked(true);
    EXPECT_TRUE(input.locked());
    EXPECT_FALSE(input.handling_press(10 * second, UserInput::handling_window_us));
    input.pressed(11 * second);
    input.key_pressed(40, 11 * second);
    EXPECT_FALSE(input.handling_press(11 * second, UserInput::handling_window_us));
    EXPECT_FALSE(input.take_press_for_print(11 * second));
    EXPECT_FALSE(input.take_press_for_fullscreen(11 * second));
    EXPECT_EQ(input.classify(click, 11 * second), Initiator::page);

    // The question is asked at the time of the locked press. Had that press been stored while
    // locked, it would count now.
    lock.set_locked(false);
    EXPECT_FALSE(input.handling_press(11 * second, UserInput::handling_window_us))
        << "a press while locked counted after the unlock";
    input.pressed(12 * second);
    EXPECT_TRUE(input.handling_press(12 * second, UserInput::handling_window_us));
    // The same click that was the page's while locked is the user's again after a new press.
    EXPECT_EQ(input.classify(click, 12 * second), Initiator::user);
}

// The lock comes while a load the user started may still redirect elsewhere: that allowance
// goes with the lock.
TEST(LockRules, TheLockEndsTheRedirectAllowanceOfTheUsersLoad) {
    const NavigationFacts click{NavigationFacts::Kind::link, false, true};
    const NavigationFacts redirect{NavigationFacts::Kind::other, true, false};
    LockState lock;
    UserInput input(lock);
    input.pressed(10 * second);
    ASSERT_EQ(input.classify(click, 10 * second), Initiator::user);
    // The order a real load follows: it is classified, goes ahead, then starts. Only then is there
    // an allowance for the lock to end.
    input.load_went_ahead(click, Initiator::user, 10 * second);
    input.load_started(10 * second);
    // Unlocked again before the redirect is classified, so the result cannot come from the window
    // being locked at that moment. The act of locking must itself have ended the allowance.
    lock.set_locked(true);
    lock.set_locked(false);
    EXPECT_EQ(input.classify(redirect, 11 * second), Initiator::page);
}

}  // namespace
}  // namespace korvalun::shell
