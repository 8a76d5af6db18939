/*
 * Checks the rules behind unlocking: how a sign-in result becomes an answer, how a remaining wait
 * becomes a countdown, and how a raw message from the sign-in check becomes text fit to show. The
 * tests walk tables of inputs and expected results, and everything the functions need is passed
 * in, so no clock or window takes part. The texts are compared word for word, so a change of
 * wording has to be made here too.
 */
#include "shell/core/unlock_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace korvalun::shell {
namespace {

// A refused account or an expired password keeps the window shut although the password was right,
// and neither is counted as a wrong guess.
TEST(UnlockRules, OnlyTheRightPasswordOnAnAccountThatMaySignInUnlocks) {
    using R = SignInResult;
    struct Case {
        SignInResult result;
        bool unlocks;
        bool counts_as_wrong;
        const char* says;
    };
    const Case cases[] = {
        {R::accepted, true, false, ""},
        {R::wrong_password, false, true, "That is not the password. Try again."},
        {R::account_refused, false, false,
         "The password is right, but your account may not sign in now: it is locked or has "
         "expired."},
        {R::password_expired, false, false,
         "The password is right, but it has expired: change it, then unlock with the new "
         "one."},
        // No wait grows when no password could ever pass: it was not a guess.
        {R::not_set_up, false, false,
         "This computer's sign-in check for KorvaLUN is not set up, so no password can unlock "
         "the window."},
        {R::unavailable, false, false, "The password could not be checked just now. Try again."},
    };
    for (const auto& c : cases) {
        const UnlockAnswer answer = unlock_answer(c.result);
        EXPECT_EQ(answer.unlocks, c.unlocks) << c.says;
        EXPECT_EQ(answer.counts_as_wrong, c.counts_as_wrong) << c.says;
        // This compares characters, and gtest holds a null pointer to differ from an empty string,
        // so the accepted row needs a text that is empty, not null.
        EXPECT_STREQ(answer.text, c.says);
    }
}

// Seconds are rounded up: 1001 ms shows 2, and 1 ms later 1000 ms shows 1. Rounding down would
// show 0 for the last 999 ms of a wait. At zero or below, both functions give 0.
TEST(UnlockRules, TheCountdownNeverShowsZeroWhileItWaitsAndChangesOnTheSecond) {
    struct Case {
        std::int64_t remaining_ms;
        std::int64_t shown;
        std::int64_t next_change_ms;
    };
    const Case cases[] = {
        {-5, 0, 0},   {0, 0, 0},      {1, 1, 1},       {999, 1, 999},     {1000, 1, 1000},
        {1001, 2, 1}, {3999, 4, 999}, {4000, 4, 1000}, {30000, 30, 1000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wait_seconds_shown(c.remaining_ms), c.shown) << c.remaining_ms;
        EXPECT_EQ(next_countdown_change_ms(c.remaining_ms), c.next_change_ms) << c.remaining_ms;
        // After the change the number shown is one less.
        if (c.shown > 0) {
            // For example, 3999 ms shows 4 and changes in 999 ms; the 3000 ms then left show 3.
            EXPECT_EQ(wait_seconds_shown(c.remaining_ms - c.next_change_ms), c.shown - 1)
                << c.remaining_ms;
        }
    }
    EXPECT_EQ(wait_text(1), "That is not the password. You can try again in 1 second.");
    EXPECT_EQ(wait_text(16), "That is not the password. You can try again in 16 seconds.");
}

TEST(UnlockRules, TheSignInChecksMessagesShowAsPlainTextOfBoundedLength) {
    struct Case {
        std::string raw;
        std::string shown;
    };
    // Blank edges are trimmed but a line break inside stays. A tab or carriage return becomes a
    // space, while the escape byte is dropped and leaves its "[31m" behind as plain characters. In
    // the row of malformed sequences each bad byte gives one replacement character, so C0 AF gives
    // two.
    const Case cases[] = {
        {"Place your finger on the fingerprint reader",
         "Place your finger on the fingerprint reader"},
        {"\n  Your account has expired.\n\n", "Your account has expired."},
        {"Two\nlines", "Two\nlines"},
        {"tab\there\rand\x1b[31mred\x7f", "tab here and[31mred"},
        {"", ""},
        {" \n \n", ""},
        // Broken UTF-8 shows as the replacement character, never as bytes a label refuses.
        {"caf\xC3", "caf\xEF\xBF\xBD"},
        {"\xC0\xAF|\xED\xA0\x80|\xF4\x90\x80\x80",
         "\xEF\xBF\xBD\xEF\xBF\xBD|"
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|"
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
         "\xEF\xBF\xBD"},
        {"K\xC3\xA4yt\xC3\xA4 sormenj\xC3\xA4lke\xC3\xA4",
         "K\xC3\xA4yt\xC3\xA4 sormenj\xC3\xA4lke\xC3\xA4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign_in_message(c.raw), c.shown) << c.raw;
    }
    // A module that says too much is cut, on a character, and says that it was.
    std::string long_text;
    for (int i = 0; i < 300; ++i) {
        long_text += "\xC3\xA4";
    }
    const std::string shown = sign_in_message(long_text);
    // The 300 letters take 600 bytes. The cut keeps 400 of them, which is 200 whole letters, and
    // the ellipsis adds three bytes on top of that limit.
    EXPECT_EQ(shown.size(), 400U + 3U);
    EXPECT_EQ(shown.substr(398), "\xC3\xA4\xE2\x80\xA6");
}

}  // namespace
}  // namespace korvalun::shell
