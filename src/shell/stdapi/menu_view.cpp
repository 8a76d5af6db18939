#include <unordered_map>

#include "shell/stdapi/handler.h"
#include "shell/stdapi/state.h"

namespace korvalun::shell::stdapi {

namespace {

constexpr int icon_size = 16;
// A menu shows the start of a long text: laying out thousands of characters for every item
// of a menu would hold the interface thread for what no one can read in a menu.
constexpr glong max_shown_chars = 200;

std::string shown_text(const std::string& text) {
    g_autofree char* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    if (g_utf8_strlen(valid, -1) <= max_shown_chars)
        return valid;
    g_autofree char* start = g_utf8_substring(valid, 0, max_shown_chars);
    return std::string(start) + "\u2026";
}

// What an item's "activate" handler needs; owned by the signal connection.
struct Activation {
    WebviewState* page;
    std::weak_ptr<const bool> alive;  // the page's token: gone with the page
    std::uint64_t rid;
    std::string id;
};

void free_activation(gpointer data, GClosure* /*closure*/) noexcept {
    delete static_cast<Activation*>(data);
}

void on_activate(GtkMenuItem* widget, gpointer data) noexcept {
    try {
        const auto* a = static_cast<const Activation*>(data);
        nlohmann::json payload = {{"id", a->id}, {"rid", a->rid}};
        if (a->alive.expired())
            return;
        WebviewState* page = a->page;
        if (GTK_IS_CHECK_MENU_ITEM(widget)) {
            bool active = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget)) != 0;
            auto r = page->resources.find(a->rid);
            if (r != page->resources.end()) {
                if (auto* n = std::get_if<MenuNode>(&r->second))
                    n->checked = active;
            }
            payload["checked"] = active;
        }
        emit_to_page(*page, "menu.activated", payload);
    } catch (...) {
        // An event that cannot be built is dropped; the menu goes on working.
    }
}

// Where the widgets made for the window's menu bar are recorded; null for a pop-up, which is
// made afresh each time and never changed in place.
using ShownItems = std::unordered_map<std::uint64_t, ShownItem>;

GtkWidget* make_menu(WebviewState& s, const MenuNode& menu, ShownItems* shown);

GtkWidget* make_item(WebviewState& s, std::uint64_t rid, const MenuNode& n, ShownItems* shown) {
    ShownItem made;
    GtkWidget* w = nullptr;
    switch (n.kind) {
        case MenuKind::separator:
            w = gtk_separator_menu_item_new();
            break;
        case MenuKind::check:
            w = gtk_check_menu_item_new_with_label(shown_text(n.text).c_str());
            // Set before the handler is connected: setting the state activates the item.
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), n.checked);
            break;
        case MenuKind::icon: {
            w = gtk_menu_item_new();
            GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
            GdkPixbuf* icon = n.icon.get();
            GObjectPtr<GdkPixbuf> scaled;
            if (icon != nullptr && (gdk_pixbuf_get_width(icon) > icon_size ||
                                    gdk_pixbuf_get_height(icon) > icon_size)) {
                scaled = GObjectPtr<GdkPixbuf>::adopt(
                    gdk_pixbuf_scale_simple(icon, icon_size, icon_size, GDK_INTERP_BILINEAR));
                icon = scaled.get();
            }
            GtkWidget* label = gtk_label_new(shown_text(n.text).c_str());
            gtk_container_add(GTK_CONTAINER(box), gtk_image_new_from_pixbuf(icon));
            gtk_container_add(GTK_CONTAINER(box), label);
            gtk_container_add(GTK_CONTAINER(w), box);
            made.label = GTK_LABEL(label);
            break;
        }
        case MenuKind::submenu:
        case MenuKind::menu: {
            w = gtk_menu_item_new_with_label(shown_text(n.text).c_str());
            GtkWidget* submenu = make_menu(s, n, shown);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), submenu);
            made.submenu = GTK_MENU_SHELL(submenu);
            break;
        }
        case MenuKind::item:
            w = gtk_menu_item_new_with_label(shown_text(n.text).c_str());
            break;
    }
    if (n.kind != MenuKind::separator) {
        gtk_widget_set_sensitive(w, n.enabled);
        if (made.label == nullptr)
            made.label = GTK_LABEL(gtk_bin_get_child(GTK_BIN(w)));
    }
    if (n.kind != MenuKind::submenu && n.kind != MenuKind::separator) {
        made.activated = g_signal_connect_data(w, "activate", G_CALLBACK(on_activate),
                                               new Activation{&s, s.alive, rid, n.id},
                                               free_activation, static_cast<GConnectFlags>(0));
    }
    made.widget = w;
    if (shown != nullptr)
        (*shown)[rid] = made;
    return w;
}

void fill(WebviewState& s, const MenuNode& menu, GtkMenuShell* shell, ShownItems* shown) {
    for (std::uint64_t c : menu.children) {
        auto it = s.resources.find(c);
        if (it == s.resources.end())
            continue;
        if (const auto* n = std::get_if<MenuNode>(&it->second)) {
            gtk_menu_shell_append(shell, make_item(s, c, *n, shown));
        }
    }
}

GtkWidget* make_menu(WebviewState& s, const MenuNode& menu, ShownItems* shown) {
    GtkWidget* m = gtk_menu_new();
    fill(s, menu, GTK_MENU_SHELL(m), shown);
    return m;
}

const MenuNode* menu_node(WebviewState& s, std::uint64_t id) {
    auto it = s.resources.find(id);
    return it == s.resources.end() ? nullptr : std::get_if<MenuNode>(&it->second);
}

void remove_menubar(WebviewState& s) {
    s.shown_items.clear();
    if (s.menubar != nullptr) {
        gtk_widget_destroy(s.menubar);
        s.menubar = nullptr;
    }
}

// The item and everything in it leave the record; their widgets go with the item's.
void forget_shown(WebviewState& s, std::uint64_t id) {
    s.shown_items.erase(id);
    if (const MenuNode* n = menu_node(s, id)) {
        for (std::uint64_t c : n->children)
            forget_shown(s, c);
    }
}

// The menu shell that shows the children of this menu node in the bar, if any does.
GtkMenuShell* shell_showing(WebviewState& s, std::uint64_t menu) {
    auto it = s.shown_items.find(menu);
    return it == s.shown_items.end() ? nullptr : it->second.submenu;
}

}  // namespace

void show_item_changed(WebviewState& s, std::uint64_t item) {
    auto it = s.shown_items.find(item);
    const MenuNode* n = menu_node(s, item);
    if (it == s.shown_items.end() || n == nullptr)
        return;
    const ShownItem& w = it->second;
    if (w.label != nullptr)
        gtk_label_set_text(w.label, shown_text(n->text).c_str());
    if (n->kind != MenuKind::separator)
        gtk_widget_set_sensitive(w.widget, n->enabled);
    if (n->kind == MenuKind::check) {
        // The page set the mark itself: that is not the user's choice, so no event.
        g_signal_handler_block(w.widget, w.activated);
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w.widget), n->checked);
        g_signal_handler_unblock(w.widget, w.activated);
    }
}

void show_item_added(WebviewState& s, std::uint64_t menu, std::size_t position) {
    GtkMenuShell* shell = shell_showing(s, menu);
    const MenuNode* parent = menu_node(s, menu);
    if (shell == nullptr || parent == nullptr || position >= parent->children.size())
        return;
    std::uint64_t id = parent->children[position];
    const MenuNode* n = menu_node(s, id);
    if (n == nullptr)
        return;
    GtkWidget* w = make_item(s, id, *n, &s.shown_items);
    gtk_menu_shell_insert(shell, w, static_cast<gint>(position));
    gtk_widget_show_all(w);
}

void show_item_removed(WebviewState& s, std::uint64_t item) {
    if (item == s.window_menu) {
        remove_menubar(s);
        s.window_menu = 0;
        return;
    }
    auto it = s.shown_items.find(item);
    if (it == s.shown_items.end())
        return;
    GtkWidget* w = it->second.widget;
    forget_shown(s, item);
    gtk_widget_destroy(w);
}

Result<void> show_window_menu(WebviewState& s, std::uint64_t menu) {
    if (s.webview == nullptr || s.vbox == nullptr) {
        return error("this window has no place for a menu bar");
    }
    const MenuNode* node = menu_node(s, menu);
    if (node == nullptr)
        return error("unknown resource id " + std::to_string(menu));
    // The bar already shows every change made to the menu since it was made.
    if (menu == s.window_menu && s.menubar != nullptr)
        return {};
    remove_menubar(s);
    s.window_menu = menu;
    GtkWidget* bar = gtk_menu_bar_new();
    fill(s, *node, GTK_MENU_SHELL(bar), &s.shown_items);
    // A bar asks for the width of all its items side by side, and the window cannot be
    // narrower than what its parts ask for: a few dozen long items made it wider than any
    // screen (and than X allows). Held in a view with no scroll bar, the bar is cut off at
    // the window's edge instead, and takes the height it needs.
    GtkWidget* holder = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(holder), GTK_POLICY_EXTERNAL,
                                   GTK_POLICY_NEVER);
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(holder), TRUE);
    gtk_container_add(GTK_CONTAINER(holder), bar);
    gtk_box_pack_start(s.vbox, holder, FALSE, FALSE, 0);
    gtk_box_reorder_child(s.vbox, holder, 0);
    gtk_widget_show_all(holder);
    s.menubar = holder;
    s.shown_items[menu] = ShownItem{holder, nullptr, GTK_MENU_SHELL(bar), 0};
    return {};
}

// Shown at the given point of the webview (logical pixels from its top left corner) or,
// without one, at the pointer; always anchored to the webview's own window, so the menu
// appears over it even when no input event started the call.
Result<void> show_popup(WebviewState& s, std::uint64_t id, std::optional<int> x,
                        std::optional<int> y) {
    if (s.webview == nullptr || !gtk_widget_get_realized(GTK_WIDGET(s.webview))) {
        return error("no webview to show the menu over");
    }
    GtkWidget* view = GTK_WIDGET(s.webview);
    const MenuNode* menu = menu_node(s, id);
    if (menu == nullptr)
        return error("unknown resource id " + std::to_string(id));
    GdkWindow* window = gtk_widget_get_window(view);
    GtkAllocation alloc;
    gtk_widget_get_allocation(view, &alloc);
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(view));
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    int px = 0;
    int py = 0;
    if (x && y) {
        px = *x;
        py = *y;
        if (!gtk_widget_get_has_window(view)) {
            px += alloc.x;
            py += alloc.y;
        }
    } else if (pointer != nullptr) {
        gdk_window_get_device_position(window, pointer, &px, &py, nullptr);
    }
    if (s.popup) {
        gtk_widget_destroy(s.popup.get());
        s.popup.reset();
    }
    GtkWidget* m = make_menu(s, *menu, nullptr);
    s.popup = GObjectPtr<GtkWidget>::ref(m);
    gtk_menu_attach_to_widget(GTK_MENU(m), view, nullptr);
    gtk_widget_show_all(m);
    GdkRectangle rect{px, py, 1, 1};
    // The call comes from a script, not from an input event, so GTK finds no event that
    // started the pop-up; it is given one that names the pointer and the window, which is
    // what it takes from such an event (the device to grab, where the menu belongs).
    GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
    trigger->button.window = GDK_WINDOW(g_object_ref(window));
    trigger->button.time = GDK_CURRENT_TIME;
    trigger->button.button = GDK_BUTTON_SECONDARY;
    if (pointer != nullptr)
        gdk_event_set_device(trigger, pointer);
    gtk_menu_popup_at_rect(GTK_MENU(m), window, &rect, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, trigger);
    gdk_event_free(trigger);
    return {};
}

}  // namespace korvalun::shell::stdapi
