/*
 * Checks the two texts of the find bar: how many matches there are, and which of them is current.
 * match_count_text depends on its number alone. MatchCursor keeps state between calls, so its
 * cases are short scripts of what the bar asked and what the engine answered, with the text
 * compared only at the end.
 */
#include "shell/core/match_count.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

TEST(MatchCount, SaysHowManyAndWhenThereAreMoreThanTheEngineCounts) {
    // 1,000 is still an exact count; from 1,001 on, the text only says that there are more.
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

TEST(MatchCount, TheCursorSaysWhichMatchIsCurrent) {
    using korvalun::shell::MatchCursor;
    using Step = MatchCursor::Step;
    // Each case: what the find bar and the engine did, in order, and what the bar says after.
    enum Op { first, next, previous, found, not_found, count3, count0, count_many, clear };
    struct Case {
        const char* what;
        // Played in order on one cursor. The engine's count and its found may come in either
        // order, so both are tried.
        std::vector<Op> ops;
        const char* text;
    };
    // The place moves by one for each step and goes round at the count: with 3 matches, three
    // steps on from 1 give 2, 3 and then 1, and one step back from 1 gives 3. Past the engine's
    // limit the last place is unknown, so going back from 1 stays at 1. No text appears until a
    // match has been both found and counted, except that not_found or a count of 0 says at once
    // that there is none.
    const Case cases[] = {
        {"nothing counted yet", {first, found}, ""},
        {"the first match of a new search", {first, found, count3}, "1 of 3"},
        {"counted before the first was found", {first, count3}, ""},
        {"counted, then found", {first, count3, found}, "1 of 3"},
        {"one on", {first, found, count3, next, found}, "2 of 3"},
        {"round the end", {first, found, count3, next, found, next, found, next, found}, "1 of 3"},
        {"back from the first is the last", {first, found, count3, previous, found}, "3 of 3"},
        {"back and on", {first, found, count3, previous, found, next, found}, "1 of 3"},
        {"not there", {first, not_found}, "No matches"},
        {"counted none", {first, found, count0}, "No matches"},
        {"more than the engine counts",
         {first, found, count_many, next, found},
         "2 of more than 1,000"},
        {"no end to go round past the count",
         {first, found, count_many, previous, found},
         "1 of more than 1,000"},
        {"a new search starts at the first again",
         {first, found, count3, next, found, first, found, count3},
         "1 of 3"},
        {"closed", {first, found, count3, clear}, ""},
    };
    for (const Case& c : cases) {
        // A new cursor for each case, so no place or count carries over from the one before.
        MatchCursor cursor;
        for (const Op op : c.ops) {
            switch (op) {
                case first:
                    cursor.ask(Step::first);
                    break;
                case next:
                    cursor.ask(Step::next);
                    break;
                case previous:
                    cursor.ask(Step::previous);
                    break;
                case found:
                    cursor.found();
                    break;
                case not_found:
                    cursor.not_found();
                    break;
                case count3:
                    cursor.counted(3);
                    break;
                case count0:
                    cursor.counted(0);
                    break;
                case count_many:
                    // The value the engine reports when it stopped counting, not a true number of
                    // matches.
                    cursor.counted(std::numeric_limits<unsigned>::max());
                    break;
                case clear:
                    cursor.clear();
                    break;
            }
        }
        EXPECT_EQ(cursor.text(), c.text) << c.what;
    }
}
