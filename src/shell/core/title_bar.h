#pragma once

// Who draws the window's title bar. GNOME's way is a header bar that is the title bar (the
// toolkit draws the frame, the menu button sits in it); other desktops draw their own title
// bars and frames around every window, and a program that draws its own looks foreign there
// or gets two. There the header bar stands inside the window, under the desktop's title bar,
// and holds the menu button alone.
#include <string_view>

namespace korvalun::shell {

enum class TitleBar {
    header_bar,      // the header bar is the window's title bar (client-side decorations)
    window_manager,  // the desktop's title bar stays; the header bar is a bar inside the window
};

struct TitleBarFacts {
    std::string_view gtk_csd;          // GTK_CSD: "1" asks for the toolkit's frame, "0" not
    std::string_view current_desktop;  // XDG_CURRENT_DESKTOP, a list separated by ':'
    bool wayland = false;
    // On Wayland: whether the compositor offers to draw the frame itself.
    bool compositor_prefers_ssd = false;
};

[[nodiscard]] TitleBar title_bar_for(const TitleBarFacts& facts);

}  // namespace korvalun::shell
