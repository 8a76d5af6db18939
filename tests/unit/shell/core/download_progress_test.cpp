/*
 * Checks the numbers behind a download's progress display and the words made from them.
 * download_figures derives a fraction and the seconds left from byte counts and elapsed time, and
 * leaves either one empty when it cannot be known. The text functions then turn seconds and
 * ready-made size strings into the line shown.
 */
#include "shell/core/download_progress.h"

#include <gtest/gtest.h>

#include <optional>

using korvalun::shell::download_figures;
using korvalun::shell::download_size_text;
using korvalun::shell::time_left_text;

TEST(DownloadFigures, FractionAndTimeLeft) {
    // Elapsed time is given in microseconds.
    constexpr std::int64_t second = 1000 * 1000;
    struct Case {
        const char* what;
        std::uint64_t received;
        std::uint64_t expected;
        std::int64_t elapsed_us;
        std::optional<double> fraction;
        std::optional<std::uint64_t> seconds_left;
    };
    // A quarter in two seconds is 250 / 2 = 125 bytes a second, so the other 750 take 6. With 999
    // of 1000 in 5 seconds the last byte needs about 0.005 seconds, which is rounded up to 1, so 0
    // appears only when nothing is left.
    const Case cases[] = {
        {"size not known: neither", 5000, 0, 10 * second, std::nullopt, std::nullopt},
        {"nothing yet: no rate", 0, 1000, 10 * second, 0.0, std::nullopt},
        {"too early for a rate", 500, 1000, second / 2, 0.5, std::nullopt},
        {"a quarter in two seconds: six to go", 250, 1000, 2 * second, 0.25, 6},
        {"a part of a second is a whole one", 999, 1000, 5 * second, 0.999, 1},
        {"all of it: nothing left", 1000, 1000, 3 * second, 1.0, 0},
        {"more than announced stands full", 1500, 1000, 3 * second, 1.0, 0},
        {"a large file at a slow pace", std::uint64_t{1} << 30, std::uint64_t{4} << 30,
         100 * second, 0.25, 300},
    };
    for (const auto& c : cases) {
        const auto figures = download_figures(c.received, c.expected, c.elapsed_us);
        // Has to be an ASSERT, because the comparison below dereferences figures.fraction on the
        // strength of it.
        ASSERT_EQ(figures.fraction.has_value(), c.fraction.has_value()) << c.what;
        if (c.fraction) {
            EXPECT_DOUBLE_EQ(*figures.fraction, *c.fraction) << c.what;
        }
        EXPECT_EQ(figures.seconds_left, c.seconds_left) << c.what;
    }
}

TEST(DownloadFigures, TheWordsOfTheTimeLeftAndTheSizes) {
    struct Case {
        std::uint64_t seconds;
        const char* text;
    };
    // Parts are rounded up: 61 seconds give 2 minutes. The unit is chosen from the seconds before
    // rounding, so 3599 reads as 60 minutes and not as 1 hour. Hours are the largest unit, hence
    // 25 hours for 90000.
    const Case times[] = {
        {0, "0 seconds left"}, {1, "1 second left"},   {59, "59 seconds left"},
        {60, "1 minute left"}, {61, "2 minutes left"}, {3599, "60 minutes left"},
        {3600, "1 hour left"}, {3601, "2 hours left"}, {90000, "25 hours left"},
    };
    for (const auto& c : times) {
        EXPECT_EQ(time_left_text(c.seconds), c.text) << c.seconds;
    }
    // Without a total the time left is dropped, even though 5 seconds are passed in.
    EXPECT_EQ(download_size_text("4.2 MB", std::nullopt, 5), "4.2 MB");
    EXPECT_EQ(download_size_text("4.2 MB", "10.0 MB", std::nullopt), "4.2 MB of 10.0 MB");
    EXPECT_EQ(download_size_text("4.2 MB", "10.0 MB", 5), "4.2 MB of 10.0 MB — 5 seconds left");
}
