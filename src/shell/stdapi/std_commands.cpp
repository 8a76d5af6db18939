#include "shell/stdapi/std_commands.h"

#include <array>
#include <vector>

#include "shell/stdapi/handler.h"

namespace korvalun::shell {

std::span<const CommandRow> standard_commands() {
    // Names follow one scheme: "<noun>.<verb or query>", snake_case after the dot. Within a
    // set the granted queries come first, then the commands that change something and that
    // no grant allows; the page-side object offers both, so a page sees the refusal text
    // rather than an unknown method.
    static const std::vector<CommandRow> rows = [] {
        using Set = std::span<const CommandRow> (*)();
        static constexpr std::array<Set, 9> sets{
            stdapi::app_commands,  stdapi::event_commands,   stdapi::image_commands,
            stdapi::menu_commands, stdapi::path_commands,    stdapi::resource_commands,
            stdapi::tray_commands, stdapi::webview_commands, stdapi::window_commands};
        std::vector<CommandRow> all;
        for (Set set : sets) {
            const auto part = set();
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }();
    return rows;
}

const CommandRow* find_standard_command(std::string_view name) {
    for (const CommandRow& row : standard_commands()) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

std::string_view set_name(CommandSet set) {
    switch (set) {
        case CommandSet::application:
            return "application";
        case CommandSet::events:
            return "events";
        case CommandSet::images:
            return "images";
        case CommandSet::menus:
            return "menus";
        case CommandSet::paths:
            return "paths";
        case CommandSet::resources:
            return "resources";
        case CommandSet::tray:
            return "tray";
        case CommandSet::webviews:
            return "webviews";
        case CommandSet::windows:
            return "windows";
        case CommandSet::program:
            return "program";
    }
    return "";
}

}  // namespace korvalun::shell
