#include "lib/page_scripts.h"

#include <nlohmann/json.hpp>

#include "shell/stdapi/page_api.h"
#include "storage_info/storage_info.h"

namespace korvalun::page_scripts {

Result<std::string> marker_script(const url::Origin& trusted, const Version& version,
                                  std::string_view arch) {
    // nlohmann's default object is a sorted map, so "arch" always precedes "version".
    const nlohmann::json marker = {{"arch", std::string(arch)}, {"version", to_string(version)}};
    std::string origin_json;
    std::string marker_json;
    try {
        origin_json = nlohmann::json(trusted.serialize()).dump();
        marker_json = marker.dump();
    } catch (const nlohmann::json::exception& e) {
        return fail(e.what());
    }
    return "if (window.location.origin === " + origin_json +
           ") { Object.defineProperty(window, '__KORVALUN_LINUX_WRAPPER__', { value: "
           "Object.freeze(" +
           marker_json + "), writable: false }); }";
}

std::string storage_bridge_script(std::string_view hosted_origin) {
    // The shell's object is looked up when status() runs, not when this script does.
    return "if (window.location.origin === '" + std::string(hosted_origin) +
           "') { window.klNativeStorage = { status: function () { return window." +
           shell::page_object_name + ".invoke(\"" + std::string(storage_info::command_name) +
           "\"); } }; }";
}

}  // namespace korvalun::page_scripts
