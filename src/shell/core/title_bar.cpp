#include "shell/core/title_bar.h"

#include <algorithm>
#include <cctype>

namespace korvalun::shell {
namespace {

bool same_name(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The desktops whose own programs draw their title bars as header bars.
bool wants_header_bars(std::string_view desktops) {
    constexpr std::string_view header_bar_desktops[] = {
        "GNOME", "GNOME-Classic", "GNOME-Flashback", "Pantheon", "Budgie", "Unity"};
    while (!desktops.empty()) {
        const auto end = desktops.find(':');
        const std::string_view name = desktops.substr(0, end);
        if (std::ranges::any_of(header_bar_desktops,
                                [&](std::string_view known) { return same_name(name, known); })) {
            return true;
        }
        desktops = end == std::string_view::npos ? std::string_view{} : desktops.substr(end + 1);
    }
    return false;
}

}  // namespace

TitleBar title_bar_for(const TitleBarFacts& facts) {
    // The user's own word, as the toolkit reads it, comes first.
    if (facts.gtk_csd == "0") {
        return TitleBar::window_manager;
    }
    if (facts.gtk_csd == "1") {
        return TitleBar::header_bar;
    }
    // A Wayland compositor that does not offer to draw frames draws none: the toolkit must.
    if (facts.wayland) {
        return facts.compositor_prefers_ssd ? TitleBar::window_manager : TitleBar::header_bar;
    }
    // On X every window manager draws frames; a program draws its own only where that is the
    // desktop's custom. Without a desktop named (a kiosk, a bare window manager) the window
    // keeps whatever frame the manager gives it.
    return wants_header_bars(facts.current_desktop) ? TitleBar::header_bar
                                                    : TitleBar::window_manager;
}

}  // namespace korvalun::shell
