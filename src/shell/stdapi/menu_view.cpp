#include "shell/stdapi/handler.h"
#include "shell/stdapi/state.h"

namespace korvalun::shell::stdapi {

namespace {

constexpr int icon_size = 16;
// A menu shows the start of a long text: laying out thousands of characters for every item
// at every rebuild would hold the interface thread for what no one can read in a menu.
constexpr glong max_shown_chars = 200;

std::string shown(const std::string& text) {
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

GtkWidget* make_menu(WebviewState& s, const MenuNode& menu);

GtkWidget* make_item(WebviewState& s, std::uint64_t rid, const MenuNode& n) {
    GtkWidget* w = nullptr;
    switch (n.kind) {
        case MenuKind::separator:
            return gtk_separator_menu_item_new();
        case MenuKind::check:
            w = gtk_check_menu_item_new_with_label(shown(n.text).c_str());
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
            gtk_container_add(GTK_CONTAINER(box), gtk_image_new_from_pixbuf(icon));
            gtk_container_add(GTK_CONTAINER(box), gtk_label_new(shown(n.text).c_str()));
            gtk_container_add(GTK_CONTAINER(w), box);
            break;
        }
        case MenuKind::submenu:
        case MenuKind::menu:
            w = gtk_menu_item_new_with_label(shown(n.text).c_str());
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), make_menu(s, n));
            break;
        case MenuKind::item:
            w = gtk_menu_item_new_with_label(shown(n.text).c_str());
            break;
    }
    gtk_widget_set_sensitive(w, n.enabled);
    if (n.kind != MenuKind::submenu) {
        g_signal_connect_data(w, "activate", G_CALLBACK(on_activate),
                              new Activation{&s, s.alive, rid, n.id}, free_activation,
                              static_cast<GConnectFlags>(0));
    }
    return w;
}

void fill(WebviewState& s, const MenuNode& menu, GtkMenuShell* shell) {
    for (std::uint64_t c : menu.children) {
        auto it = s.resources.find(c);
        if (it == s.resources.end())
            continue;
        if (const auto* n = std::get_if<MenuNode>(&it->second)) {
            gtk_menu_shell_append(shell, make_item(s, c, *n));
        }
    }
}

GtkWidget* make_menu(WebviewState& s, const MenuNode& menu) {
    GtkWidget* m = gtk_menu_new();
    fill(s, menu, GTK_MENU_SHELL(m));
    return m;
}

const MenuNode* menu_node(WebviewState& s, std::uint64_t id) {
    auto it = s.resources.find(id);
    return it == s.resources.end() ? nullptr : std::get_if<MenuNode>(&it->second);
}

}  // namespace

namespace {

void rebuild_window_menu(WebviewState& s) {
    s.window_menu_stale = false;
    if (s.window_menu == 0 || s.vbox == nullptr)
        return;
    const MenuNode* menu = menu_node(s, s.window_menu);
    if (s.menubar != nullptr) {
        gtk_widget_destroy(s.menubar);
        s.menubar = nullptr;
    }
    if (menu == nullptr) {
        s.window_menu = 0;
        return;
    }
    GtkWidget* bar = gtk_menu_bar_new();
    fill(s, *menu, GTK_MENU_SHELL(bar));
    gtk_box_pack_start(s.vbox, bar, FALSE, FALSE, 0);
    gtk_box_reorder_child(s.vbox, bar, 0);
    gtk_widget_show_all(bar);
    s.menubar = bar;
}

// The page a rebuild is due for; it may be gone by the time the main loop gets to it.
struct PendingRebuild {
    WebviewState* page;
    std::weak_ptr<const bool> alive;
};

gboolean rebuild_when_idle(gpointer data) noexcept {
    const auto* pending = static_cast<const PendingRebuild*>(data);
    if (!pending->alive.expired() && pending->page->window_menu_stale) {
        rebuild_window_menu(*pending->page);
    }
    return G_SOURCE_REMOVE;
}

void free_pending(gpointer data) noexcept {
    delete static_cast<PendingRebuild*>(data);
}

}  // namespace

void refresh_window_menu(WebviewState& s) {
    if (s.window_menu == 0 || s.vbox == nullptr || s.webview == nullptr) {
        rebuild_window_menu(s);
        return;
    }
    // A page that appends thousands of items one call at a time would otherwise have the
    // whole bar rebuilt for each of them.
    if (!s.window_menu_stale) {
        s.window_menu_stale = true;
        g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, rebuild_when_idle, new PendingRebuild{&s, s.alive},
                        free_pending);
    }
}

Result<void> show_window_menu(WebviewState& s, std::uint64_t menu) {
    if (s.webview == nullptr || s.vbox == nullptr) {
        return error("this window has no place for a menu bar");
    }
    s.window_menu = menu;
    rebuild_window_menu(s);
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
    GtkWidget* m = make_menu(s, *menu);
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
