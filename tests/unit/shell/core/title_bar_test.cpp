/*
 * Checks who draws the window's frame: the program with a header bar, or the window manager.
 * title_bar_for works only from the facts it is given, so each desktop can be tried without
 * running it.
 */
#include "shell/core/title_bar.h"

#include <gtest/gtest.h>

namespace korvalun::shell {
namespace {

TEST(TitleBar, TheDesktopDecidesWhoDrawsTheFrame) {
    using enum TitleBar;
    struct Case {
        const char* what;
        // In order: the GTK_CSD value, the desktop's names, whether this is Wayland, and whether
        // its compositor draws frames.
        TitleBarFacts facts;
        TitleBar expected;
    };
    // A GTK_CSD of 0 or 1 comes first and wins even on Wayland. Next, on Wayland, the compositor's
    // word decides, so GNOME gets no header bar where frames are drawn and KDE gets one where they
    // are not. The desktop's name counts only after that; it may be a list split at colons, and
    // each entry is compared whole and in any case.
    const Case cases[] = {
        {"GNOME on X", {"", "GNOME", false, false}, header_bar},
        {"Ubuntu's session names GNOME second", {"", "ubuntu:GNOME", false, false}, header_bar},
        {"names in any case", {"", "gnome", false, false}, header_bar},
        {"Pantheon", {"", "Pantheon", false, false}, header_bar},
        {"KDE Plasma on X", {"", "KDE", false, false}, window_manager},
        {"Xfce", {"", "XFCE", false, false}, window_manager},
        {"a name that only contains GNOME", {"", "NOTGNOME", false, false}, window_manager},
        {"no desktop named: a bare window manager or a kiosk",
         {"", "", false, false},
         window_manager},
        {"GTK_CSD=0 on GNOME", {"0", "GNOME", false, false}, window_manager},
        {"GTK_CSD=1 on KDE", {"1", "KDE", false, false}, header_bar},
        {"GTK_CSD=0 on a Wayland compositor without frames",
         {"0", "", true, false},
         window_manager},
        {"another GTK_CSD value is no word", {"yes", "KDE", false, false}, window_manager},
        {"Wayland, the compositor draws frames", {"", "GNOME", true, true}, window_manager},
        {"Wayland, the compositor draws none", {"", "KDE", true, false}, header_bar},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(title_bar_for(c.facts), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace korvalun::shell
