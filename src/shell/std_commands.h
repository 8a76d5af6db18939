#pragma once

#include <span>
#include <string_view>

// The one list of the shell's standard script API commands. The access list (which ones
// pages may call) and the page-side object both read it, so the two cannot drift apart.
namespace korvalun::shell {

enum class StdSet { application, events, images, menus, paths, resources, tray, webviews, windows };

struct StdCommand {
    std::string_view name;  // e.g. "app.name", "window.is_maximized"
    StdSet set;
    bool granted;  // in its set's default grant; the window-changing commands are not
};

[[nodiscard]] std::span<const StdCommand> standard_commands();
[[nodiscard]] std::string_view set_name(StdSet set);
// The entry with exactly this name (compared byte for byte), or nullptr.
[[nodiscard]] const StdCommand* find_standard_command(std::string_view name);

}  // namespace korvalun::shell
