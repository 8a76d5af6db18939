/*
 * Gathers facts about the machine, has them judged by a function that reads nothing from the
 * system itself, and turns the dmabuf renderer off through an environment variable if needed. The
 * change reaches only code that reads the variable afterwards, so it has to be made before that.
 */
#include "shell/graphics.h"

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace korvalun::shell {

DmabufRenderer decide_dmabuf_renderer(const GraphicsFacts& facts) {
    // A value the user set, even an empty one, is theirs to keep.
    if (facts.dmabuf_setting.has_value()) {
        return DmabufRenderer::leave_as_is;
    }
    // Either fact is enough to disable: a loaded module counts even when a render node exists.
    if (facts.nvidia_module_loaded || !facts.render_node_present) {
        return DmabufRenderer::disable;
    }
    return DmabufRenderer::leave_as_is;
}

bool module_listed(std::string_view proc_modules, std::string_view name) {
    // Each line starts with the module's name followed by a space.
    std::size_t line = 0;
    while (line < proc_modules.size()) {
        std::size_t end = proc_modules.find('\n', line);
        if (end == std::string_view::npos) {
            end = proc_modules.size();
        }
        const std::string_view entry = proc_modules.substr(line, end - line);
        const std::size_t space = entry.find(' ');
        // The whole name must match, so "nvidia_drm" does not count as "nvidia"; without a space,
        // substr takes the entire line.
        if (entry.substr(0, space) == name) {
            return true;
        }
        line = end + 1;
    }
    return false;
}

namespace {

bool nvidia_loaded() {
    std::error_code ec;
    // An error here reads as "not found" and falls through to the module list.
    if (std::filesystem::exists("/sys/module/nvidia", ec)) {
        return true;
    }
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
    // If the directory is missing or cannot be read, ec ends the loop and the answer is false,
    // which leads to disabling.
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
    if (setting != nullptr) {
        facts.dmabuf_setting = setting;
    } else {
        // Only read the system when the answer can still change something.
        facts.nvidia_module_loaded = nvidia_loaded();
        facts.render_node_present = render_node_present();
    }
    if (decide_dmabuf_renderer(facts) == DmabufRenderer::disable) {
        // g_setenv is not thread-safe, so this belongs before other threads start that may read
        // the environment.
        g_setenv(dmabuf_renderer_variable, "1", FALSE);
    }
}

}  // namespace korvalun::shell
