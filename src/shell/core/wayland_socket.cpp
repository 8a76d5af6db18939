#include "shell/core/wayland_socket.h"

#include <string_view>

namespace korvalun::shell {

WaylandSocket check_wayland_socket(const char* wayland_display, const char* runtime_dir) {
    if (wayland_display == nullptr || wayland_display[0] != '/') {
        return {};  // a name inside the runtime folder, or no Wayland at all
    }
    const std::string_view socket(wayland_display);
    std::string_view dir = runtime_dir != nullptr ? runtime_dir : "";
    while (dir.size() > 1 && dir.back() == '/') {
        dir.remove_suffix(1);
    }
    const std::string report =
        std::string("WAYLAND_DISPLAY is set to the absolute path ") + wayland_display +
        ", which the web engine's sandbox cannot reach: give the socket's name inside "
        "XDG_RUNTIME_DIR (" +
        (runtime_dir != nullptr ? runtime_dir : "unset") + ") instead";
    if (dir.empty() || dir[0] != '/' || socket.size() <= dir.size() + 1 ||
        !socket.starts_with(dir) || socket[dir.size()] != '/') {
        return {std::nullopt, report};
    }
    const std::string_view name = socket.substr(dir.size() + 1);
    // A socket in a folder below the runtime folder is reachable under its relative name too;
    // ".." could lead out of it again.
    if (name.find("..") != std::string_view::npos) {
        return {std::nullopt, report};
    }
    return {std::string(name), std::nullopt};
}

}  // namespace korvalun::shell
