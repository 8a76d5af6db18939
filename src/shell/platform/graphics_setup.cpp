/*
 * Gathers up to three facts, the variable's present value, whether the NVIDIA kernel module is
 * loaded and whether a DRM render node exists, and leaves the choice to decide_dmabuf_renderer.
 */
#include "shell/platform/graphics_setup.h"

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "shell/core/graphics.h"

namespace korvalun::shell {

namespace {

bool nvidia_loaded() {
    std::error_code ec;
    if (std::filesystem::exists("/sys/module/nvidia", ec)) {
        return true;
    }
    // Without that sysfs entry the kernel's own module list is asked; if it cannot be opened, the
    // module counts as not loaded.
    std::ifstream modules("/proc/modules");
    if (!modules) {
        return false;
    }
    std::ostringstream text;
    text << modules.rdbuf();
    return module_listed(text.str(), "nvidia");
}

bool render_node_present() {
    std::error_code ec;
    // A missing or unreadable /dev/dri sets ec, which ends the loop and gives false.
    for (std::filesystem::directory_iterator it("/dev/dri", ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->path().filename().string().starts_with("renderD")) {
            return true;
        }
    }
    return false;
}

}  // namespace

void apply_graphics_workarounds() {
    GraphicsFacts facts;
    const char* setting = g_getenv(dmabuf_renderer_variable);
    // A variable set to an empty text still counts as set.
    if (setting != nullptr) {
        facts.dmabuf_setting = setting;
    } else {
        // Only read the system when the answer can still change something.
        facts.nvidia_module_loaded = nvidia_loaded();
        facts.render_node_present = render_node_present();
    }
    if (decide_dmabuf_renderer(facts) == DmabufRenderer::disable) {
        g_setenv(dmabuf_renderer_variable, "1", FALSE);
    }
}

}  // namespace korvalun::shell
