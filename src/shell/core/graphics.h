#pragma once

// Whether the webview's DMABUF renderer is turned off for this process. That renderer shows
// a blank window on the proprietary NVIDIA driver and on machines without a GPU render node,
// where it cannot allocate its buffers; the engine's own fallback is the shared-memory path.
#include <optional>
#include <string>
#include <string_view>

namespace korvalun::shell {

inline constexpr const char* dmabuf_renderer_variable = "WEBKIT_DISABLE_DMABUF_RENDERER";

// What the decision reads from the system.
struct GraphicsFacts {
    bool nvidia_module_loaded = false;
    bool render_node_present = false;
    // The variable's value as the user's environment has it; nullopt when it is unset.
    std::optional<std::string> dmabuf_setting;
};

enum class DmabufRenderer {
    leave_as_is,  // the user chose, or the renderer works here
    disable,      // set the variable to "1"
};

[[nodiscard]] DmabufRenderer decide_dmabuf_renderer(const GraphicsFacts& facts);

// True when the text of /proc/modules lists a module of exactly this name.
[[nodiscard]] bool module_listed(std::string_view proc_modules, std::string_view name);

}  // namespace korvalun::shell
