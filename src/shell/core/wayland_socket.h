#pragma once

// The web engine's sandbox reaches the Wayland compositor through a socket named, relative to
// $XDG_RUNTIME_DIR, by $WAYLAND_DISPLAY. Given as an absolute path elsewhere, the socket is
// out of the sandbox's reach and the engine aborts its own process on the first page; the
// program refuses such a setting at start with a clear report instead.
#include <optional>
#include <string>

#include "support/error.h"

namespace korvalun::shell {

struct WaylandSocket {
    std::optional<std::string> use;    // a name to set instead (relative to the runtime folder)
    std::optional<std::string> error;  // why the engine cannot use the setting
};

// wayland_display and runtime_dir as the environment gives them (nullptr when unset).
[[nodiscard]] WaylandSocket check_wayland_socket(const char* wayland_display,
                                                 const char* runtime_dir);

}  // namespace korvalun::shell
