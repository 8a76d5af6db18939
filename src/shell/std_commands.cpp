/*
 * Keeps a constant table that ties each standard command's name to a set and to a flag for its
 * default grant, and hands it out whole or one row at a time. The span serves a walk over every
 * command, the lookup serves a caller that holds a name, and set_name turns the set of a row into
 * text. Nothing here runs a command or enforces a grant: the flag is plain data until a reader
 * acts on it. The functions share no changing state, so they may be called in any order.
 */
#include "shell/std_commands.h"

#include <array>

namespace korvalun::shell {

namespace {

using enum StdSet;

// Names follow one scheme: "<noun>.<verb or query>", snake_case after the dot. Within a set
// the granted queries come first, then the commands that change something and that no grant
// allows; the page-side object offers both, so a page sees the refusal text rather than an
// unknown method.
constexpr std::array commands = std::to_array<StdCommand>({
    // application
    {"app.name", application, true},
    {"app.version", application, true},
    {"app.identifier", application, true},
    {"app.package_kind", application, true},
    {"app.shell_version", application, true},
    {"app.supports_multiple_windows", application, true},
    {"app.listen", application, true},
    {"app.unlisten", application, true},

    // events
    {"event.listen", events, true},
    {"event.unlisten", events, true},
    {"event.emit", events, true},
    {"event.emit_to", events, true},

    // images
    {"image.from_bytes", images, true},
    {"image.from_path", images, true},
    {"image.from_rgba", images, true},
    {"image.rgba", images, true},
    {"image.size", images, true},

    // menus
    {"menu.new", menus, true},
    {"menu.new_item", menus, true},
    {"menu.new_check_item", menus, true},
    {"menu.new_icon_item", menus, true},
    {"menu.new_separator", menus, true},
    {"menu.new_submenu", menus, true},
    {"menu.append", menus, true},
    {"menu.prepend", menus, true},
    {"menu.insert", menus, true},
    {"menu.remove", menus, true},
    {"menu.remove_at", menus, true},
    {"menu.items", menus, true},
    {"menu.get", menus, true},
    {"menu.popup", menus, true},
    {"menu.set_as_app_menu", menus, true},
    {"menu.set_as_window_menu", menus, true},
    {"menu.text", menus, true},
    {"menu.set_text", menus, true},
    {"menu.is_enabled", menus, true},
    {"menu.set_enabled", menus, true},
    {"menu.is_checked", menus, true},
    {"menu.set_checked", menus, true},

    // paths
    {"path.directory", paths, true},
    {"path.resolve", paths, true},
    {"path.join", paths, true},
    {"path.normalize", paths, true},
    {"path.dirname", paths, true},
    {"path.extname", paths, true},
    {"path.basename", paths, true},
    {"path.is_absolute", paths, true},

    // resources
    {"resource.close", resources, true},

    // tray (granted, but this shell offers no tray service: calls end with the not-found text)
    {"tray.new", tray, true},
    {"tray.find", tray, true},
    {"tray.remove", tray, true},
    {"tray.set_icon", tray, true},
    {"tray.set_menu", tray, true},
    {"tray.set_tooltip", tray, true},
    {"tray.set_title", tray, true},
    {"tray.set_visible", tray, true},
    {"tray.set_icon_as_template", tray, true},
    {"tray.set_menu_on_left_click", tray, true},
    {"tray.set_temp_dir", tray, true},
    {"tray.rect", tray, true},

    // webviews
    {"webview.list", webviews, true},
    {"webview.position", webviews, true},
    {"webview.size", webviews, true},
    {"webview.toggle_devtools", webviews, true},
    {"webview.create", webviews, false},
    {"webview.close", webviews, false},
    {"webview.set_position", webviews, false},
    {"webview.set_size", webviews, false},
    {"webview.show", webviews, false},
    {"webview.hide", webviews, false},

    // windows
    {"window.list", windows, true},
    {"window.inner_position", windows, true},
    {"window.outer_position", windows, true},
    {"window.inner_size", windows, true},
    {"window.outer_size", windows, true},
    {"window.title", windows, true},
    {"window.theme", windows, true},
    {"window.scale_factor", windows, true},
    {"window.is_focused", windows, true},
    {"window.is_visible", windows, true},
    {"window.is_maximized", windows, true},
    {"window.is_minimized", windows, true},
    {"window.is_fullscreen", windows, true},
    {"window.is_decorated", windows, true},
    {"window.is_resizable", windows, true},
    {"window.is_maximizable", windows, true},
    {"window.is_minimizable", windows, true},
    {"window.is_closable", windows, true},
    {"window.is_enabled", windows, true},
    {"window.is_always_on_top", windows, true},
    {"window.activity_name", windows, true},
    {"window.scene_identifier", windows, true},
    {"window.current_monitor", windows, true},
    {"window.primary_monitor", windows, true},
    {"window.available_monitors", windows, true},
    {"window.monitor_from_point", windows, true},
    {"window.cursor_position", windows, true},
    {"window.toggle_maximize", windows, true},
    {"window.create", windows, false},
    {"window.close", windows, false},
    {"window.destroy", windows, false},
    {"window.set_position", windows, false},
    {"window.set_size", windows, false},
    {"window.set_min_size", windows, false},
    {"window.set_max_size", windows, false},
    {"window.set_title", windows, false},
    {"window.show", windows, false},
    {"window.hide", windows, false},
    {"window.maximize", windows, false},
    {"window.unmaximize", windows, false},
    {"window.minimize", windows, false},
    {"window.unminimize", windows, false},
    {"window.set_fullscreen", windows, false},
    {"window.set_focus", windows, false},
    {"window.set_decorations", windows, false},
    {"window.set_resizable", windows, false},
    {"window.set_always_on_top", windows, false},
    {"window.start_dragging", windows, false},
});

}  // namespace

// The span shows the rows in their written order and points at the table itself, which lives as
// long as the program, so a caller may keep it. Rows with granted false occur only in the webview
// and window sets; a caller that wants just the granted commands has to filter by the flag.
std::span<const StdCommand> standard_commands() {
    return commands;
}

// The pointer is to the table's own row, so it stays valid and is not the caller's to free.
// Finding a name is no sign of a grant: "window.close" yields a row, but one with granted false.
const StdCommand* find_standard_command(std::string_view name) {
    for (const StdCommand& command : commands) {
        // Case and length both count: "app.name" finds its row, while "App.name" and "app" do not.
        // No name occurs twice in the table, so the order of the rows does not affect the result.
        if (command.name == name)
            return &command;
    }
    // An empty or unknown name ends here, so the result must be tested before its set or flag is
    // read.
    return nullptr;
}

// The text follows the enumerator and not the part of a command before its dot: "app.name" belongs
// to "application" and "event.emit" to "events". With no default label, a compiler that warns
// about unhandled enumerators can point here when StdSet grows.
std::string_view set_name(StdSet set) {
    switch (set) {
        case StdSet::application:
            return "application";
        case StdSet::events:
            return "events";
        case StdSet::images:
            return "images";
        case StdSet::menus:
            return "menus";
        case StdSet::paths:
            return "paths";
        case StdSet::resources:
            return "resources";
        // The one set whose text equals the prefix of its commands.
        case StdSet::tray:
            return "tray";
        case StdSet::webviews:
            return "webviews";
        case StdSet::windows:
            return "windows";
    }
    // Reached only by a value that matches no enumerator, such as one cast from an integer;
    // without this return, such a call would be undefined behaviour.
    return "";
}

}  // namespace korvalun::shell
