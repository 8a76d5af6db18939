/*
 * Checks the zoom steps, their limits and the store that keeps a level for each origin. Steps are
 * compared as whole per cents, so small floating-point differences do not matter, and the store is
 * tested by writing it out as text and parsing that again.
 */
#include "shell/core/zoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using korvalun::shell::clamp_zoom;
using korvalun::shell::zoom_in;
using korvalun::shell::zoom_out;
using korvalun::shell::zoom_percent;
using korvalun::shell::ZoomStore;

TEST(Zoom, StepsAsBrowsersDoWithinTheLimits) {
    struct Case {
        double from;
        int in;   // per cent
        int out;  // per cent
    };
    // A level just off a step counts as that step: 1.0999999 goes in to 120, not to 110. A level
    // outside the limits is brought to the nearest one first, so 9.0 goes out from 300 to 240,
    // while NaN and infinity step as 100 per cent does.
    const Case cases[] = {
        {1.0, 110, 90},
        {1.1, 120, 100},
        {0.9, 100, 80},
        {0.3, 50, 30},
        {3.0, 300, 240},
        {0.67, 80, 50},
        {1.33, 150, 120},
        // Between steps, and a little off one, as a level read back may be.
        {1.05, 110, 100},
        {1.0999999, 120, 100},
        {0.6666, 80, 50},
        // Outside the limits, or no number at all.
        {0.1, 50, 30},
        {9.0, 300, 240},
        {std::numeric_limits<double>::quiet_NaN(), 110, 90},
        {std::numeric_limits<double>::infinity(), 110, 90},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zoom_percent(zoom_in(c.from)), c.in) << c.from;
        EXPECT_EQ(zoom_percent(zoom_out(c.from)), c.out) << c.from;
    }
    EXPECT_DOUBLE_EQ(clamp_zoom(-1.0), 0.3);
    // 66.6666 is rounded to the nearest whole number; cutting it off would give 66.
    EXPECT_EQ(zoom_percent(0.666666), 67);
}

TEST(Zoom, TheStoreKeepsALevelPerOriginAndReadsWhatIsBrokenAsNone) {
    ZoomStore store;
    store.remember("https://a.example", 1.1);
    store.remember("https://b.example", 1.0);  // the default: not kept
    store.remember("https://c.example", 7.0);  // kept within the limits
    const ZoomStore back = ZoomStore::parse(store.serialize());
    EXPECT_DOUBLE_EQ(back.level("https://a.example"), 1.1);
    EXPECT_DOUBLE_EQ(back.level("https://b.example"), 1.0);
    EXPECT_DOUBLE_EQ(back.level("https://c.example"), 3.0);
    // An origin that is not kept also reads as 1.0, so only the written text can show that the
    // default was left out.
    EXPECT_EQ(store.serialize().find("b.example"), std::string::npos);

    const char* broken[] = {
        "",
        "not json",
        "[]",
        R"({"origins":{"https://a.example":1.5}})",
        R"({"version":"1","origins":{"https://a.example":1.5}})",
        R"({"version":2,"origins":{"https://a.example":1.5}})",
        R"({"version":1,"origins":[1.5]})",
        R"({"version":1,"origins":{"https://a.example":"1.5"}})",
        R"({"version":1,"origins":{"https://a.example":null}})",
    };
    for (const char* text : broken) {
        // The texts use 1.5 where they give a number, so a level read by mistake would differ from
        // the default.
        EXPECT_DOUBLE_EQ(ZoomStore::parse(text).level("https://a.example"), 1.0) << text;
    }
}
