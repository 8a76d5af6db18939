#include "shell/core/graphics.h"

namespace korvalun::shell {

DmabufRenderer decide_dmabuf_renderer(const GraphicsFacts& facts) {
    // A value the user set, even an empty one, is theirs to keep.
    if (facts.dmabuf_setting.has_value()) {
        return DmabufRenderer::leave_as_is;
    }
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
        if (entry.substr(0, space) == name) {
            return true;
        }
        line = end + 1;
    }
    return false;
}

}  // namespace korvalun::shell
