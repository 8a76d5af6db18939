/*
 * Checks how notifications are held to a pace, and which file names count as copies of a state
 * file. NotificationPace answers each offer with show, wait or drop; those that wait are handed
 * out later by take_due, and wait_ms says how long until the next. The time is an argument of
 * these calls, so the tests move the clock by hand and never sleep.
 */
#include "shell/core/notification_pace.h"

#include <gtest/gtest.h>

#include "shell/core/state_file_names.h"

using korvalun::shell::is_state_file_copy;
using korvalun::shell::NotificationPace;
using Verdict = korvalun::shell::NotificationPace::Verdict;

namespace {

// Offers count untagged notifications at now_ms; how many were shown, queued and dropped.
struct Tally {
    int shown = 0;
    int waiting = 0;
    int dropped = 0;
};
// Ids run upwards from first, so a test can tell from the ids which ones came out of the queue.
// The empty tag keeps the offers apart: none replaces another.
Tally offer_many(NotificationPace& pace, int count, std::int64_t now_ms, std::uint64_t first = 1) {
    Tally t;
    for (int i = 0; i < count; ++i) {
        switch (pace.offer(first + static_cast<std::uint64_t>(i), "", now_ms).verdict) {
            case Verdict::show:
                ++t.shown;
                break;
            case Verdict::wait:
                ++t.waiting;
                break;
            case Verdict::drop:
                ++t.dropped;
                break;
        }
    }
    return t;
}

}  // namespace

TEST(NotificationPace, ABurstIsBoundedByTheBurstAndTheQueue) {
    NotificationPace pace({.burst = 3, .interval_ms = 1000, .queue = 8});
    // All at the same moment: 3 use up the burst, 8 fill the queue, and the other 989 of the 1000
    // are dropped.
    const Tally t = offer_many(pace, 1000, 50);
    EXPECT_EQ(t.shown, 3);
    EXPECT_EQ(t.waiting, 8);
    EXPECT_EQ(t.dropped, 989);
    // The queue drains one per interval, oldest first; nothing earlier.
    EXPECT_EQ(pace.wait_ms(50), 1000);
    // The burst was used up at 50, so the next is due at 1050 and not a millisecond sooner. Ids 1
    // to 3 were shown at once, which makes 4 the oldest waiting.
    EXPECT_TRUE(pace.take_due(1049).empty());
    EXPECT_EQ(pace.take_due(1050), std::vector<std::uint64_t>{4});
    // Two intervals have passed since 1050, so two are handed out in one call.
    EXPECT_EQ(pace.take_due(3050), (std::vector<std::uint64_t>{5, 6}));
    // A long quiet earns no more than one burst.
    EXPECT_EQ(pace.take_due(100000).size(), 3U);
    // Of the 8 that waited, 1, 2 and 3 have been taken in turn, which leaves 2.
    EXPECT_EQ(pace.waiting(), 2U);
    // While some wait, a new one queues behind them rather than overtaking them.
    EXPECT_EQ(pace.offer(2000, "", 100000).verdict, Verdict::wait);
}

TEST(NotificationPace, ATagReplacesTheOneWaitingAndAWithdrawnOneIsGone) {
    NotificationPace pace({.burst = 1, .interval_ms = 1000, .queue = 2});
    EXPECT_EQ(pace.offer(1, "water", 0).verdict, Verdict::show);
    EXPECT_EQ(pace.offer(2, "water", 0).verdict, Verdict::wait);
    EXPECT_EQ(pace.offer(3, "dose", 0).verdict, Verdict::wait);
    // The queue of two is already full, yet this one is not dropped: it takes the place of id 2,
    // which has the same tag, and the queue grows no longer.
    const auto again = pace.offer(4, "water", 0);
    EXPECT_EQ(again.verdict, Verdict::wait);
    EXPECT_EQ(again.replaced, 2U);
    EXPECT_EQ(pace.offer(5, "", 0).verdict, Verdict::drop) << "the queue is full";
    EXPECT_TRUE(pace.withdraw(3));
    // Already withdrawn, so there is nothing left to take out.
    EXPECT_FALSE(pace.withdraw(3));
    EXPECT_EQ(pace.take_due(1000), std::vector<std::uint64_t>{4});
    // Nothing waits any more, so there is no time to report. That is nullopt rather than 0, which
    // would mean due now.
    EXPECT_EQ(pace.wait_ms(1000), std::nullopt);
    // A clock that goes back grants nothing.
    EXPECT_EQ(pace.offer(6, "", 10).verdict, Verdict::wait);
}

TEST(StateFileNames, ACopyOfAStateFileIsKnownAndNothingElse) {
    struct Case {
        const char* entry;
        bool copy;
    };
    // Besides the file itself, three forms count: .new, .damaged, and .damaged with a number after
    // it. The number must be there and be digits only, and nothing may stand before the name.
    const Case cases[] = {
        {"zoom.json", true},
        {"zoom.json.new", true},
        {"zoom.json.damaged", true},
        {"zoom.json.damaged.12", true},
        {"zoom.json.damaged.", false},
        {"zoom.json.damaged.1x", false},
        {"zoom.json.old", false},
        {"zoom.jsonx", false},
        {"zoom", false},
        {"my-zoom.json", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_state_file_copy(c.entry, "zoom.json"), c.copy) << c.entry;
    }
    // An empty state file name must match nothing, or every entry would pass as a copy of it.
    EXPECT_FALSE(is_state_file_copy("anything", ""));
}
