#pragma once

// The window as it was when it closed, so that the next start opens it the same way: its size
// (the one it had before it was maximised or made full screen) and those two states. Never
// its position: Wayland does not let a program place its window, and on X11 the window
// manager places windows better than a remembered spot on a screen that may have changed.
//
// The file is JSON: {"version":1,"width":1000,"height":700,"maximized":false,
// "fullscreen":false}.
#include <optional>
#include <string>
#include <string_view>

#include "shell/core/context.h"

namespace korvalun::shell {

struct WindowState {
    Size size;
    bool maximized = false;
    bool fullscreen = false;

    friend bool operator==(const WindowState&, const WindowState&) = default;
};

// Nothing when the text is not such a record, or any member has the wrong type or a size no
// screen has: the window then opens as on a first start.
[[nodiscard]] std::optional<WindowState> parse_window_state(std::string_view text);
[[nodiscard]] std::string serialize_window_state(const WindowState& state);

// The size the window opens at: the kept one, or the configured one on a first start, fitted
// to the screen's work area the same way in both cases (and never below the minimum).
[[nodiscard]] Size opening_size(const std::optional<WindowState>& kept, Size configured,
                                const std::optional<Size>& minimum, Size area);

}  // namespace korvalun::shell
