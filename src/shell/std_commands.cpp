#include "shell/std_commands.h"

#include <array>

namespace korvalun::shell {

// Placeholder; the full table comes with the standard API.
std::span<const StdCommand> standard_commands() {
    static constexpr std::array<StdCommand, 2> commands{{
        {"app.name", StdSet::application, true},
        {"app.version", StdSet::application, true},
    }};
    return commands;
}

std::string_view set_name(StdSet set) {
    switch (set) {
        case StdSet::application: return "application";
        case StdSet::events: return "events";
        case StdSet::images: return "images";
        case StdSet::menus: return "menus";
        case StdSet::paths: return "paths";
        case StdSet::resources: return "resources";
        case StdSet::tray: return "tray";
        case StdSet::webviews: return "webviews";
        case StdSet::windows: return "windows";
    }
    return "";
}

}  // namespace korvalun::shell
