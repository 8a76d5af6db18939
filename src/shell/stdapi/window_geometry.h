#pragma once

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/stdapi/stdapi.h"

// Reading where windows, webviews and monitors are, in GDK's logical pixels (multiply by the
// scale factor for device pixels). Shared by the window and webview commands.
namespace korvalun::shell::stdapi {

[[nodiscard]] nlohmann::json point(int x, int y);
[[nodiscard]] nlohmann::json extent(int width, int height);
[[nodiscard]] nlohmann::json monitor_json(GdkMonitor* monitor);
// The calling window, or the one named by the optional "window" argument (only the
// caller's own exists in this program).
[[nodiscard]] Result<GtkWindow*> window_arg(Env& env, const nlohmann::json& args);

}  // namespace korvalun::shell::stdapi
