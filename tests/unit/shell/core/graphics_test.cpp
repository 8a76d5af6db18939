/*
 * Checks two functions that work on plain arguments, so neither test needs a GPU or a loaded
 * driver. decide_dmabuf_renderer weighs the driver, the render node and the user's own setting,
 * and module_listed looks for a module's name in text laid out like /proc/modules.
 */
#include "shell/core/graphics.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvalun::shell {
namespace {

struct Case {
    const char* what;
    bool nvidia;
    bool render_node;
    // nullopt means the user set nothing. Any value that is present, even an empty one, leaves the
    // renderer as it is, whatever the other two facts say.
    std::optional<std::string> setting;
    DmabufRenderer expected;
};

TEST(Graphics, DmabufRendererDecision) {
    const Case cases[] = {
        {"a working GPU render node, no NVIDIA", false, true, std::nullopt,
         DmabufRenderer::leave_as_is},
        {"NVIDIA driver with a render node", true, true, std::nullopt, DmabufRenderer::disable},
        {"no render node (software rendering)", false, false, std::nullopt,
         DmabufRenderer::disable},
        {"NVIDIA and no render node", true, false, std::nullopt, DmabufRenderer::disable},
        {"user turned it off themselves", true, false, "1", DmabufRenderer::leave_as_is},
        {"user insists on the renderer", true, false, "0", DmabufRenderer::leave_as_is},
        {"user set it empty", false, false, "", DmabufRenderer::leave_as_is},
        {"user set it on a working machine", false, true, "1", DmabufRenderer::leave_as_is},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decide_dmabuf_renderer(GraphicsFacts{c.nvidia, c.render_node, c.setting}),
                  c.expected);
    }
}

TEST(Graphics, ModuleListedMatchesWholeNamesOnly) {
    const std::string modules =
        "nvidia_drm 73728 2 - Live 0x0000000000000000 (POE)\n"
        "snd_hda_intel 57344 3 - Live 0x0000000000000000\n";
    EXPECT_FALSE(module_listed(modules, "nvidia"));
    EXPECT_TRUE(module_listed(modules, "nvidia_drm"));
    // The added line has no newline at its end and must still be read. The earlier nvidia_drm line
    // must not stop the search.
    EXPECT_TRUE(module_listed(modules + "nvidia 56008704 95 nvidia_drm, Live 0x0 (POE)", "nvidia"));
    EXPECT_FALSE(module_listed("", "nvidia"));
    // The name has to begin the line: ending in it is not enough.
    EXPECT_FALSE(module_listed("xnvidia 1 0 - Live 0x0\n", "nvidia"));
}

}  // namespace
}  // namespace korvalun::shell
