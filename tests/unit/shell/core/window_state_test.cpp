/*
 * Checks the text record that keeps the window's size and states, and the choice of the size a
 * window opens with. Records go through serialize_window_state and parse_window_state and must
 * come back equal, while a text that is not a proper record gives no state at all. opening_size
 * then combines the kept state, if there is one, with the configured size, the minimum and the
 * usable screen area.
 */
#include "shell/core/window_state.h"

#include <gtest/gtest.h>

using korvalun::shell::opening_size;
using korvalun::shell::parse_window_state;
using korvalun::shell::serialize_window_state;
using korvalun::shell::Size;
using korvalun::shell::WindowState;

TEST(WindowState, ReadsBackWhatItWrites) {
    for (const WindowState& state :
         {WindowState{{1000, 700}, false, false}, WindowState{{1280, 860}, true, false},
          WindowState{{640, 480}, true, true}}) {
        EXPECT_EQ(parse_window_state(serialize_window_state(state)), state);
    }
    // States left out are not set.
    EXPECT_EQ(parse_window_state(R"({"version":1,"width":900,"height":600})"),
              (WindowState{{900, 600}, false, false}));
}

TEST(WindowState, AnythingButARecordOfOursMeansNothingKept) {
    // One bad field drops the whole record. Even "maximized", which may be left out, is not read
    // as false when it has the wrong type, and a height of 99999999999, too large for 32 bits, is
    // refused and not cut down.
    const char* broken[] = {
        "",
        "{",
        "null",
        R"({"width":900,"height":600})",
        R"({"version":"1","width":900,"height":600})",
        R"({"version":2,"width":900,"height":600})",
        R"({"version":1,"width":"900","height":600})",
        R"({"version":1,"width":900.5,"height":600})",
        R"({"version":1,"width":900})",
        R"({"version":1,"width":0,"height":600})",
        R"({"version":1,"width":-900,"height":600})",
        R"({"version":1,"width":900,"height":99999999999})",
        R"({"version":1,"width":900,"height":600,"maximized":"yes"})",
        R"({"version":1,"width":900,"height":600,"fullscreen":1})",
    };
    for (const char* text : broken) {
        EXPECT_FALSE(parse_window_state(text).has_value()) << text;
    }
}

TEST(WindowState, TheKeptSizeOpensIfItFitsAndIsFittedIfNot) {
    const Size configured{1280, 860};
    const Size minimum{480, 480};
    struct Case {
        const char* what;
        std::optional<WindowState> kept;
        Size area;
        Size expected;
    };
    // Width and height are fitted separately: a kept 200x900 has its width raised to the minimum
    // of 480 and keeps its height of 900. An area of 0x0 sets no limit, so the kept size stands.
    const Case cases[] = {
        {"first start", std::nullopt, {1920, 1053}, {1280, 860}},
        {"first start on a small screen", std::nullopt, {1024, 600}, {1024, 600}},
        {"kept size fits", WindowState{{1000, 700}}, {1920, 1053}, {1000, 700}},
        {"kept larger than the screen now", WindowState{{1900, 1040}}, {1366, 740}, {1366, 740}},
        {"kept below the minimum", WindowState{{200, 900}}, {1920, 1053}, {480, 900}},
        {"no usable area", WindowState{{1000, 700}}, {0, 0}, {1000, 700}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(opening_size(c.kept, configured, minimum, c.area), c.expected) << c.what;
    }
}
