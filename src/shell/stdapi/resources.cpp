#include <array>

#include "shell/stdapi/handler.h"
#include "shell/stdapi/state.h"

namespace korvalun::shell::stdapi {

namespace {

// Releases an image, a menu or a menu item. A menu item leaves the menu it was in; the items
// of a closed menu stay open and may be put into another one.
Answer close(Env& env, const nlohmann::json& args) {
    auto id = TRY(id_arg(args, "rid"));
    WebviewState& s = state_of(env);
    auto* r = TRY(find_resource(s, id));
    if (std::holds_alternative<MenuNode>(*r)) {
        show_item_removed(s, id);
        detach_menu_node(s, id);
    }
    s.resources.erase(id);
    return nullptr;
}

constexpr auto rows = std::to_array<CommandRow>({
    {"resource.close", CommandSet::resources, true, sync<close>},
});

}  // namespace

std::span<const CommandRow> resource_commands() {
    return rows;
}

}  // namespace korvalun::shell::stdapi
