#include <array>

#include "shell/stdapi/handler.h"

namespace korvalun::shell::stdapi {

namespace {

using enum CommandSet;

// Granted with the standard sets, but this shell offers no tray service: the rows have no
// handler, and a call of one is answered with the not-found text.
constexpr auto rows = std::to_array<CommandRow>({
    {"tray.new", tray, true, nullptr},
    {"tray.find", tray, true, nullptr},
    {"tray.remove", tray, true, nullptr},
    {"tray.set_icon", tray, true, nullptr},
    {"tray.set_menu", tray, true, nullptr},
    {"tray.set_tooltip", tray, true, nullptr},
    {"tray.set_title", tray, true, nullptr},
    {"tray.set_visible", tray, true, nullptr},
    {"tray.set_icon_as_template", tray, true, nullptr},
    {"tray.set_menu_on_left_click", tray, true, nullptr},
    {"tray.set_temp_dir", tray, true, nullptr},
    {"tray.rect", tray, true, nullptr},
});

}  // namespace

std::span<const CommandRow> tray_commands() {
    return rows;
}

}  // namespace korvalun::shell::stdapi
