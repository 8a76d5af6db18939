/*
 * Carries out the menu commands a page sends, on a tree of MenuNode resources kept in
 * WebviewState. Nodes are linked by resource id, not by pointer: a container lists its children
 * and a child names its parent, with parent 0 meaning that it is in no menu. The adding, removing
 * and detaching functions change both sides together, and the depth, cycle and search code relies
 * on the two agreeing. Handlers first turn their arguments into nodes, refuse what does not fit,
 * then change the node and pass the change on through the show_ functions. The table near the end
 * ties command names to handlers, and menu_commands hands it out.
 */
#include <algorithm>
#include <array>

#include "shell/stdapi/budgets.h"
#include "shell/stdapi/handler.h"
#include "shell/stdapi/state.h"
#include "shell/stdapi/user_gate.h"

namespace korvalun::shell::stdapi {

namespace {

// Menus nest at most this deep, so that showing or searching one never recurses without
// bound, whatever a page builds.
constexpr int max_depth = 32;
// Bounds positions and popup coordinates to 1048576, so the later casts to std::size_t and int
// cannot change a value.
constexpr std::int64_t max_position = 1 << 20;

// A submenu counts as a container here and also passes item_arg, which is what lets it sit inside
// another menu and hold items itself.
bool is_container(MenuKind k) {
    return k == MenuKind::menu || k == MenuKind::submenu;
}

std::string_view kind_name(MenuKind k) {
    switch (k) {
        case MenuKind::menu:
            return "menu";
        case MenuKind::item:
            return "item";
        case MenuKind::check:
            return "check";
        case MenuKind::icon:
            return "icon";
        case MenuKind::separator:
            return "separator";
        case MenuKind::submenu:
            return "submenu";
    }
    return "";
}

// Resolves an argument in three steps, each with its own error: the id must parse, the resource
// must exist, and it must hold a MenuNode. The last test matters because menus share one id space
// with other resources, such as images.
Result<MenuNode*> node_arg(WebviewState& s, const nlohmann::json& args, std::string_view name) {
    auto id = TRY(id_arg(args, name));
    auto* r = TRY(find_resource(s, id));
    auto* node = std::get_if<MenuNode>(r);
    if (node == nullptr) {
        return error("resource " + std::to_string(id) + " is not a menu or menu item");
    }
    return node;
}

// A failed lookup is passed through unchanged; the kind is tested only when there is a node to
// look at.
Result<MenuNode*> container_arg(WebviewState& s, const nlohmann::json& args) {
    auto node = node_arg(s, args, "menu");
    if (node && !is_container((*node)->kind)) {
        return error("argument \"menu\" must be a menu or submenu");
    }
    return node;
}

// Accepts each kind but a top-level menu, separators included, so callers that need text or a
// check mark must test the kind further.
Result<MenuNode*> item_arg(WebviewState& s, const nlohmann::json& args) {
    auto node = node_arg(s, args, "item");
    if (node && (*node)->kind == MenuKind::menu) {
        return error("argument \"item\" must be a menu item; use a submenu to nest a menu");
    }
    return node;
}

// Text and enabled are left out for separators and top-level menus, and checked appears for check
// items alone, so a page can tell "does not apply" from false.
nlohmann::json describe(std::uint64_t rid, const MenuNode& n) {
    nlohmann::json d = {{"rid", rid}, {"kind", kind_name(n.kind)}, {"id", n.id}};
    if (n.kind != MenuKind::separator && n.kind != MenuKind::menu) {
        d["text"] = n.text;
        d["enabled"] = n.enabled;
    }
    if (n.kind == MenuKind::check)
        d["checked"] = n.checked;
    return d;
}

// Gives null both for an id that is gone and for one that names another kind of resource. Callers
// walking the tree treat either as the end of the branch.
MenuNode* node_of(WebviewState& s, std::uint64_t id) {
    auto it = s.resources.find(id);
    return it == s.resources.end() ? nullptr : std::get_if<MenuNode>(&it->second);
}

// Counts the parents above a node: 0 for one that is in no menu, 1 for its children. The walk ends
// only because add refuses cycles.
int depth_of(WebviewState& s, std::uint64_t id) {
    int depth = 0;
    for (MenuNode* n = node_of(s, id); n != nullptr && n->parent != 0; n = node_of(s, n->parent)) {
        ++depth;
    }
    return depth;
}

// Counts the levels below a node: 0 for a plain item or an empty submenu, 1 for a submenu holding
// only plain items.
int height_of(WebviewState& s, const MenuNode& n) {
    int h = 0;
    for (std::uint64_t c : n.children) {
        if (const MenuNode* child = node_of(s, c))
            h = std::max(h, 1 + height_of(s, *child));
    }
    return h;
}

// Builds the node as a local and stores it in the last step, so a bad argument or a full budget
// leaves no half-made resource behind. The new node has no parent until add places it. The answer
// is its resource id, which the other commands take as "menu" or "item".
Answer create(Env& env, const nlohmann::json& args, MenuKind kind) {
    WebviewState& s = state_of(env);
    TRY(room_for_resource(s));
    MenuNode node;
    node.kind = kind;
    if (kind != MenuKind::menu && kind != MenuKind::separator) {
        auto text = TRY(string_arg(args, "text"));
        node.text = std::move(text);
        auto enabled = TRY(optional_bool_arg(args, "enabled"));
        node.enabled = enabled.value_or(true);
    }
    if (kind == MenuKind::check) {
        auto checked = TRY(optional_bool_arg(args, "checked"));
        node.checked = checked.value_or(false);
    }
    if (kind == MenuKind::icon) {
        auto image = TRY(id_arg(args, "icon"));
        auto* r = TRY(find_resource(s, image));
        auto* img = std::get_if<Image>(r);
        if (img == nullptr)
            return error("argument \"icon\" must be an image");
        // The item keeps its own reference: closing the image leaves the item intact.
        node.icon = GObjectPtr<GdkPixbuf>::ref(img->pixbuf.get());
    }
    auto id = TRY(optional_string_arg(args, "id"));
    std::uint64_t rid = next_resource_id();
    // Without an id from the page, the resource id in decimal serves, so resource 12 gets the id
    // "12". Ids given by the page are not checked for duplicates; a search answers with the first
    // match.
    node.id = id.value_or(std::to_string(rid));
    // Has to come after the id is settled, since the id's length is charged along with the text's,
    // and before the emplace, so that a refusal stores nothing.
    TRY(room_for_menu_text(s, node.text.size() + node.id.size()));
    s.resources.emplace(rid, std::move(node));
    return rid;
}

// Turns the kind into a template argument, so that each creating command has its own function with
// the two-parameter signature the other handlers have.
template <MenuKind kind>
Answer create_kind(Env& env, const nlohmann::json& args) {
    return create(env, args, kind);
}

enum class Where { front, back, at };

// Shared by append, prepend and insert. All checks, the position included, come before the first
// change, so a refused call leaves both the menu and the item as they were.
Answer add(Env& env, const nlohmann::json& args, Where where) {
    WebviewState& s = state_of(env);
    auto* menu = TRY(container_arg(s, args));
    auto* item = TRY(item_arg(s, args));
    // Reading the ids again without a check is sound because container_arg and item_arg have
    // already parsed these same arguments.
    std::uint64_t menu_id = *id_arg(args, "menu");
    std::uint64_t item_id = *id_arg(args, "item");
    // One parent field can name only one menu, so an item has to leave its old menu before it
    // enters another.
    if (item->parent != 0)
        return error("the item is already in a menu; remove it first");
    if (menu->children.size() >= max_menu_items)
        return error("a menu holds at most " + std::to_string(max_menu_items) + " items");
    // Climbs from the target menu to its root, looking for the item. If submenu 5 holds submenu 7,
    // adding 5 to 7 visits 7, then 5, and is refused. Without this the tree would gain a cycle,
    // and depth_of and height_of would never finish.
    for (std::uint64_t a = menu_id; a != 0;) {
        if (a == item_id)
            return error("a submenu cannot be put inside itself");
        const MenuNode* n = node_of(s, a);
        a = n != nullptr ? n->parent : 0;
    }
    // Adds the levels above the menu, one for the item, and the levels the item brings along. A
    // submenu holding one plain item (height 1) fits in a menu at depth 30, as 30 + 1 + 1 = 32,
    // but not in one at depth 31.
    if (depth_of(s, menu_id) + 1 + height_of(s, *item) > max_depth) {
        return error("menus nest at most " + std::to_string(max_depth) + " levels deep");
    }
    auto& children = menu->children;
    std::size_t pos = where == Where::front ? 0 : children.size();
    if (where == Where::at) {
        auto p = TRY(int_arg(args, "position", 0, max_position));
        // A position equal to the size is allowed and appends: in a menu of 3 items, 0 to 3 are
        // valid and 4 is refused.
        if (static_cast<std::size_t>(p) > children.size()) {
            return error("position " + std::to_string(p) + " is past the end of the menu (" +
                         std::to_string(children.size()) + " items)");
        }
        pos = static_cast<std::size_t>(p);
    }
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(pos), item_id);
    item->parent = menu_id;
    // Called once both links are in place, with the index at which the item now stands.
    show_item_added(s, menu_id, pos);
    return nullptr;
}

Answer append(Env& env, const nlohmann::json& args) {
    return add(env, args, Where::back);
}
Answer prepend(Env& env, const nlohmann::json& args) {
    return add(env, args, Where::front);
}
Answer insert(Env& env, const nlohmann::json& args) {
    return add(env, args, Where::at);
}

// Takes out a direct child only; an item deeper in a submenu is refused. The item stays a resource
// and can be added again.
Answer remove(Env& env, const nlohmann::json& args) {
    WebviewState& s = state_of(env);
    auto* menu = TRY(container_arg(s, args));
    auto* item = TRY(item_arg(s, args));
    std::uint64_t item_id = *id_arg(args, "item");
    auto& children = menu->children;
    auto it = std::find(children.begin(), children.end(), item_id);
    if (it == children.end())
        return error("the item is not in this menu");
    // Runs while the item is still linked in both directions, the reverse of add, which links
    // first and reports afterwards. The same order holds in remove_at.
    show_item_removed(s, item_id);
    children.erase(it);
    item->parent = 0;
    return nullptr;
}

// Answers with the id of the removed item so the page can keep using it. A position at or past the
// end answers null instead of an error, unlike in insert.
Answer remove_at(Env& env, const nlohmann::json& args) {
    WebviewState& s = state_of(env);
    auto* menu = TRY(container_arg(s, args));
    auto p = TRY(int_arg(args, "position", 0, max_position));
    auto& children = menu->children;
    if (static_cast<std::size_t>(p) >= children.size())
        return nullptr;
    // The id is copied out before the erase, because it is needed afterwards to clear the parent
    // and to answer.
    std::uint64_t removed = children[static_cast<std::size_t>(p)];
    show_item_removed(s, removed);
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(p));
    if (MenuNode* n = node_of(s, removed))
        n->parent = 0;
    return removed;
}

Answer items(Env& env, const nlohmann::json& args) {
    WebviewState& s = state_of(env);
    auto* menu = TRY(container_arg(s, args));
    nlohmann::json out = nlohmann::json::array();
    for (std::uint64_t c : menu->children) {
        if (const MenuNode* n = node_of(s, c))
            out.push_back(describe(c, *n));
    }
    return out;
}

// Tests a child before its own children and finishes its branch before the next sibling, so of two
// items with the same id the one nearer the top of the fully opened menu wins. The starting menu
// itself is not tested. Null can stand for "not found" because describe gives an object.
nlohmann::json find_by_id(WebviewState& s, const MenuNode& menu, const std::string& id) {
    for (std::uint64_t c : menu.children) {
        const MenuNode* n = node_of(s, c);
        if (n == nullptr)
            continue;
        if (n->id == id)
            return describe(c, *n);
        nlohmann::json found = find_by_id(s, *n, id);
        if (!found.is_null())
            return found;
    }
    return nullptr;
}

// The first item with the page's id, searched depth first through the submenus; null if none.
Answer get(Env& env, const nlohmann::json& args) {
    WebviewState& s = state_of(env);
    auto* menu = TRY(container_arg(s, args));
    auto id = TRY(string_arg(args, "id"));
    return find_by_id(s, *menu, id);
}

// Uses node_arg and its own kind test because a submenu, which container_arg would let through,
// cannot be opened by itself. The coordinates may be negative here; with a webview, require_inside
// then judges them as a pair.
Answer popup(Env& env, const nlohmann::json& args) {
    WebviewState& s = state_of(env);
    auto* menu = TRY(node_arg(s, args, "menu"));
    if (menu->kind != MenuKind::menu)
        return error("argument \"menu\" must be a menu");
    auto x = TRY(optional_int_arg(args, "x", -max_position, max_position));
    auto y = TRY(optional_int_arg(args, "y", -max_position, max_position));
    // A lone coordinate is refused here, so from this point px and py are either both set or both
    // empty.
    if (x.has_value() != y.has_value())
        return error(R"(give both "x" and "y", or neither)");
    std::optional<int> px;
    std::optional<int> py;
    if (x)
        px = static_cast<int>(*x);
    if (y)
        py = static_cast<int>(*y);
    // A menu takes the pointer and the keyboard while it is open: only the user's own press,
    // in the window the user is working in, may open one, and only over that window.
    // (Without a webview there is nothing to show over, which show_popup says.)
    if (env.webview != nullptr) {
        TRY(require_user_press(env));
        TRY(require_focus(env));
        if (px && py)
            TRY(require_inside(env, *px, *py));
    }
    TRY(show_popup(s, *id_arg(args, "menu"), px, py));
    return nullptr;
}

// This program has one window, and a Linux desktop has no menu of the application apart
// from its windows': the application menu is the window menu of that window.
Answer set_as_window_menu(Env& env, const nlohmann::json& args) {
    WebviewState& s = state_of(env);
    auto* menu = TRY(node_arg(s, args, "menu"));
    if (menu->kind != MenuKind::menu)
        return error("argument \"menu\" must be a menu");
    TRY(show_window_menu(s, *id_arg(args, "menu")));
    return nullptr;
}

// A submenu has text as well, its label in the menu that holds it, so the separator is the one
// kind left to refuse after item_arg.
Answer text(Env& env, const nlohmann::json& args) {
    auto* item = TRY(item_arg(state_of(env), args));
    if (item->kind == MenuKind::separator)
        return error("a separator has no text");
    return item->text;
}

Answer set_text(Env& env, const nlohmann::json& args) {
    WebviewState& s = state_of(env);
    auto* item = TRY(item_arg(s, args));
    if (item->kind == MenuKind::separator)
        return error("a separator has no text");
    auto t = TRY(string_arg(args, "text"));
    // Passes the old text's length too, since the new text takes its place. The check comes before
    // the move, so a refusal keeps the old text.
    TRY(room_for_menu_text(s, t.size(), item->text.size()));
    item->text = std::move(t);
    show_item_changed(s, *id_arg(args, "item"));
    return nullptr;
}

Answer is_enabled(Env& env, const nlohmann::json& args) {
    auto* item = TRY(item_arg(state_of(env), args));
    return item->enabled;
}

// Stores the flag before show_item_changed, which gets just the id and so has to find the new
// value in the node; set_text and set_checked follow the same order.
Answer set_enabled(Env& env, const nlohmann::json& args) {
    WebviewState& s = state_of(env);
    auto* item = TRY(item_arg(s, args));
    auto e = TRY(bool_arg(args, "enabled"));
    item->enabled = e;
    show_item_changed(s, *id_arg(args, "item"));
    return nullptr;
}

// Narrows item_arg to check items, so that the checked flag is neither read nor set on other
// kinds.
Result<MenuNode*> check_arg(WebviewState& s, const nlohmann::json& args) {
    auto item = item_arg(s, args);
    if (item && (*item)->kind != MenuKind::check)
        return error("the item is not a check item");
    return item;
}

Answer is_checked(Env& env, const nlohmann::json& args) {
    auto* item = TRY(check_arg(state_of(env), args));
    return item->checked;
}

Answer set_checked(Env& env, const nlohmann::json& args) {
    WebviewState& s = state_of(env);
    auto* item = TRY(check_arg(s, args));
    auto c = TRY(bool_arg(args, "checked"));
    item->checked = c;
    show_item_changed(s, *id_arg(args, "item"));
    return nullptr;
}

// page_global_scripts splits command names at the first dot, so "menu.new_item" becomes method
// new_item in group menu; renaming a row renames what pages call. The app menu and window menu
// rows share one handler.
constexpr auto rows = std::to_array<CommandRow>({
    {"menu.new", CommandSet::menus, true, sync<create_kind<MenuKind::menu>>},
    {"menu.new_item", CommandSet::menus, true, sync<create_kind<MenuKind::item>>},
    {"menu.new_check_item", CommandSet::menus, true, sync<create_kind<MenuKind::check>>},
    {"menu.new_icon_item", CommandSet::menus, true, sync<create_kind<MenuKind::icon>>},
    {"menu.new_separator", CommandSet::menus, true, sync<create_kind<MenuKind::separator>>},
    {"menu.new_submenu", CommandSet::menus, true, sync<create_kind<MenuKind::submenu>>},
    {"menu.append", CommandSet::menus, true, sync<append>},
    {"menu.prepend", CommandSet::menus, true, sync<prepend>},
    {"menu.insert", CommandSet::menus, true, sync<insert>},
    {"menu.remove", CommandSet::menus, true, sync<remove>},
    {"menu.remove_at", CommandSet::menus, true, sync<remove_at>},
    {"menu.items", CommandSet::menus, true, sync<items>},
    {"menu.get", CommandSet::menus, true, sync<get>},
    {"menu.popup", CommandSet::menus, true, sync<popup>},
    {"menu.set_as_app_menu", CommandSet::menus, true, sync<set_as_window_menu>},
    {"menu.set_as_window_menu", CommandSet::menus, true, sync<set_as_window_menu>},
    {"menu.text", CommandSet::menus, true, sync<text>},
    {"menu.set_text", CommandSet::menus, true, sync<set_text>},
    {"menu.is_enabled", CommandSet::menus, true, sync<is_enabled>},
    {"menu.set_enabled", CommandSet::menus, true, sync<set_enabled>},
    {"menu.is_checked", CommandSet::menus, true, sync<is_checked>},
    {"menu.set_checked", CommandSet::menus, true, sync<set_checked>},
});

}  // namespace

// Cuts a node out of the tree on both sides, so that no parent or child still names its id. It
// must run while the node is still in s.resources: for an id that node_of cannot find it does
// nothing. The node itself is not erased, and no show_ function is called.
void detach_menu_node(WebviewState& s, std::uint64_t id) {
    MenuNode* n = node_of(s, id);
    if (n == nullptr)
        return;
    if (MenuNode* parent = node_of(s, n->parent)) {
        std::erase(parent->children, id);
    }
    n->parent = 0;
    // The children outlive their container as free items: with parent 0, add accepts them into
    // another menu.
    for (std::uint64_t c : n->children) {
        if (MenuNode* child = node_of(s, c))
            child->parent = 0;
    }
    n->children.clear();
}

// The span points into a constant with static storage, so it stays valid for the whole run.
std::span<const CommandRow> menu_commands() {
    return rows;
}

}  // namespace korvalun::shell::stdapi
