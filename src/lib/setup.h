#pragma once

#include <string_view>

#include "shell/shell.h"

namespace korvalun {

// The one routine of the program that the shell runs when its event loop is ready: it builds
// the window, its page scripts and handlers, and pins the title.
[[nodiscard]] Result<void> setup(shell::Application& app);

// Keeps the window title at the product name whatever the page calls itself.
void on_title_changed(shell::Window& window, const std::string& page_title);

inline constexpr std::string_view window_title = "KorvaLUN";

}  // namespace korvalun
