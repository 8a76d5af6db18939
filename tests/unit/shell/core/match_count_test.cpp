#include "shell/core/match_count.h"

#include <gtest/gtest.h>

#include <limits>

TEST(MatchCount, SaysHowManyAndWhenThereAreMoreThanTheEngineCounts) {
    const std::pair<unsigned, const char*> cases[] = {
        {0, "No matches"},
        {1, "1 match"},
        {2, "2 matches"},
        {999, "999 matches"},
        {1000, "1,000 matches"},
        {1001, "More than 1,000 matches"},
        // What the engine reports when it stopped counting.
        {std::numeric_limits<unsigned>::max(), "More than 1,000 matches"},
    };
    for (const auto& [matches, text] : cases) {
        EXPECT_EQ(korvalun::shell::match_count_text(matches), text) << matches;
    }
}
