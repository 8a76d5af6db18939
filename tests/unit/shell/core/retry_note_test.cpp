/*
 * Checks the sentence that tells the user when the next try comes. The kind of failure, the state
 * of the network and the seconds left together choose the wording, and the whole text is compared,
 * spaces included.
 */
#include <gtest/gtest.h>

#include "shell/core/load_failure.h"

using korvalun::shell::FailureKind;
using korvalun::shell::retry_note;

TEST(RetryNote, BlamesTheNetworkOnlyWhenItIsDownAndCountsDownOtherwise) {
    // Put first only when the network is up and no server answered. The space at its end joins it
    // to the next sentence.
    const char* unreachable = "The network is up, but the server could not be reached. ";
    struct Case {
        FailureKind kind;
        bool network_up;
        // At 0 the text says that the try is happening now, and 1 takes the singular. With the
        // network down the number is not shown at all, as the 8 in the first case proves.
        unsigned seconds;
        std::string expected;
    };
    const Case cases[] = {
        {FailureKind::offline, false, 8,
         "KorvaLUN will try again by itself as soon as the network is back, or you can try "
         "again now."},
        {FailureKind::refused, true, 8,
         std::string(unreachable) +
             "KorvaLUN will try again by itself in 8 seconds, or you can try again now."},
        {FailureKind::name_not_found, true, 1,
         std::string(unreachable) +
             "KorvaLUN will try again by itself in 1 second, or you can try again now."},
        {FailureKind::timed_out, true, 0,
         std::string(unreachable) + "KorvaLUN is trying again now."},
        // An error answer came from a server that was reached.
        {FailureKind::server_error, true, 60,
         "KorvaLUN will try again by itself in 60 seconds, or you can try again now."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(retry_note({c.kind, c.network_up, c.seconds}), c.expected)
            << static_cast<int>(c.kind) << " " << c.seconds;
    }
}
