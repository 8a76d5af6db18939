/*
 * Checks the growing pause between tries: each next() returns the current pause and moves on to
 * the following one, and reset() goes back to the start.
 */
#include "shell/core/retry_pause.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvalun::shell {
namespace {

TEST(RetryPause, DoublesFromTwoSecondsToAMinuteAndStartsOverAfterSuccess) {
    RetryPause pause;
    std::vector<unsigned> seen;
    seen.reserve(8);
    for (int i = 0; i < 8; ++i) {
        seen.push_back(pause.next());
    }
    // After 32 the double would be 64, so the cap of 60 takes over and stays.
    EXPECT_EQ(seen, (std::vector<unsigned>{2, 4, 8, 16, 32, 60, 60, 60}));
    pause.reset();
    EXPECT_EQ(pause.next(), 2U);
}

}  // namespace
}  // namespace korvalun::shell
