#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "shell/stdapi/handler.h"
#include "shell/stdapi/state.h"
#include "support/semver.h"

namespace korvalun::shell::stdapi {

namespace {

Answer name(Env& env, const nlohmann::json& /*args*/) {
    return env.context.package.name;
}

Answer version(Env& env, const nlohmann::json& /*args*/) {
    return to_string(env.context.package.version);
}

Answer identifier(Env& env, const nlohmann::json& /*args*/) {
    return env.context.config.identifier;
}

// How this copy of the program was installed, as far as it can tell without guessing: the
// sandboxed formats announce themselves in the environment; a program under /usr (not
// /usr/local) came from the system's package manager, which for this program is a Debian
// package; anything else (a build tree, a copy in the home directory) is "unknown".
Answer package_kind(Env& /*env*/, const nlohmann::json& /*args*/) {
    if (std::getenv("FLATPAK_ID") != nullptr)
        return "flatpak";
    if (std::getenv("SNAP") != nullptr)
        return "snap";
    if (std::getenv("APPIMAGE") != nullptr)
        return "appimage";
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (!ec && (exe.starts_with("/usr/bin/") || exe.starts_with("/usr/lib/")))
        return "deb";
    return "unknown";
}

// The shell is this program's own thin layer over WebKitGTK, so the version that tells a
// page what it runs on is the web engine's, read at run time (it changes with system
// updates, not with this program).
Answer shell_version(Env& /*env*/, const nlohmann::json& /*args*/) {
    return std::to_string(webkit_get_major_version()) + "." +
           std::to_string(webkit_get_minor_version()) + "." +
           std::to_string(webkit_get_micro_version());
}

// The program shows exactly one window and never opens a second one.
Answer supports_multiple_windows(Env& /*env*/, const nlohmann::json& /*args*/) {
    return false;
}

Answer listen(Env& env, const nlohmann::json& args) {
    return add_listener(env, args, ListenerKind::application);
}

Answer unlisten(Env& env, const nlohmann::json& args) {
    return remove_listener(env, args, ListenerKind::application);
}

constexpr auto rows = std::to_array<CommandRow>({
    {"app.name", CommandSet::application, true, sync<name>},
    {"app.version", CommandSet::application, true, sync<version>},
    {"app.identifier", CommandSet::application, true, sync<identifier>},
    {"app.package_kind", CommandSet::application, true, sync<package_kind>},
    {"app.shell_version", CommandSet::application, true, sync<shell_version>},
    {"app.supports_multiple_windows", CommandSet::application, true,
     sync<supports_multiple_windows>},
    {"app.listen", CommandSet::application, true, sync<listen>},
    {"app.unlisten", CommandSet::application, true, sync<unlisten>},
});

}  // namespace

std::span<const CommandRow> app_commands() {
    return rows;
}

}  // namespace korvalun::shell::stdapi
