#include "shell/around_page/page_load/navigation_keys.h"

#include <array>

#include "shell/around_page/page_load/hang_bar.h"
#include "shell/around_page/page_load/load_guard.h"
#include "shell/core/guarded.h"

namespace korvalun::shell {
namespace {

NavigationKeys* keys_of(gpointer data) {
    return static_cast<NavigationKeys*>(data);
}

void reload_action(GSimpleAction* /*action*/, GVariant* /*parameter*/, gpointer data) noexcept {
    guarded("reload", [&] { keys_of(data)->reload(); });
}

void back_action(GSimpleAction* /*action*/, GVariant* /*parameter*/, gpointer data) noexcept {
    guarded("going back", [&] { keys_of(data)->go_back(); });
}

void forward_action(GSimpleAction* /*action*/, GVariant* /*parameter*/, gpointer data) noexcept {
    guarded("going forward", [&] { keys_of(data)->go_forward(); });
}

// The mouse's side buttons (8 back, 9 forward, as X numbers them).
gboolean button_cb(GtkWidget* /*widget*/, GdkEventButton* event, gpointer data) noexcept {
    if (event->type != GDK_BUTTON_PRESS || (event->button != 8 && event->button != 9)) {
        return FALSE;
    }
    if (event->button == 8) {
        keys_of(data)->go_back();
    } else {
        keys_of(data)->go_forward();
    }
    return TRUE;
}

// One window is all there is: entries that would open another, or that hand the page to a
// second place, have nothing to do here.
bool belongs_in_one_window(WebKitContextMenuAction action) {
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
        // Learning a word writes it to Enchant's word list in the user's configuration
        // folder, shared with every program and outside the application's own folders: the
        // words typed here (names of substances, say) would be kept there for anyone to read.
        // Ignoring a word lasts for the session only and stays.
        case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
            return false;
        default:
            return true;
    }
}

gboolean context_menu_cb(WebKitWebView* /*view*/, WebKitContextMenu* menu, GdkEvent* /*event*/,
                         WebKitHitTestResult* /*hit*/, gpointer /*data*/) noexcept {
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* l = items; l != nullptr; l = l->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(l->data);
        if (!belongs_in_one_window(webkit_context_menu_item_get_stock_action(item))) {
            webkit_context_menu_remove(menu, item);
        }
    }
    g_list_free(items);
    // A menu left with a separator at either end looks broken.
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        const guint n = webkit_context_menu_get_n_items(menu);
        for (const guint at : {0U, n > 0 ? n - 1 : 0U}) {
            WebKitContextMenuItem* item =
                n > 0 ? webkit_context_menu_get_item_at_position(menu, at) : nullptr;
            if (item != nullptr && webkit_context_menu_item_is_separator(item)) {
                webkit_context_menu_remove(menu, item);
                trimmed = true;
                break;
            }
        }
    }
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

}  // namespace

NavigationKeys::NavigationKeys(GtkApplication* app, GtkWindow* window, WebKitWebView* view,
                               LoadGuard& load, HangBar& hang)
    : m_window(window), m_view(view), m_load(load), m_hang(hang) {
    static const GActionEntry entries[] = {
        {"reload", reload_action, nullptr, nullptr, nullptr, {}},
        {"go-back", back_action, nullptr, nullptr, nullptr, {}},
        {"go-forward", forward_action, nullptr, nullptr, nullptr, {}},
    };
    g_action_map_add_action_entries(G_ACTION_MAP(window), entries, G_N_ELEMENTS(entries), this);
    const char* reload_keys[] = {"F5", "<Control>r", nullptr};
    const char* back_keys[] = {"<Alt>Left", "Back", nullptr};
    const char* forward_keys[] = {"<Alt>Right", "Forward", nullptr};
    gtk_application_set_accels_for_action(app, "win.reload", reload_keys);
    gtk_application_set_accels_for_action(app, "win.go-back", back_keys);
    gtk_application_set_accels_for_action(app, "win.go-forward", forward_keys);
    g_signal_connect(view, "button-press-event", G_CALLBACK(button_cb), this);
    g_signal_connect(view, "context-menu", G_CALLBACK(context_menu_cb), this);
}

NavigationKeys::~NavigationKeys() {
    // The actions hold this as their data: they go first.
    for (const char* name : {"reload", "go-back", "go-forward"}) {
        g_action_map_remove_action(G_ACTION_MAP(m_window), name);
    }
    g_signal_handlers_disconnect_by_data(m_view, this);
}

void NavigationKeys::reload() {
    if (m_hang.reload_if_hung()) {
        return;
    }
    // A key on the window never reaches the page: if the process has hung unnoticed, this
    // reload goes nowhere, and the probe's bar offers the way on.
    m_hang.probe();
    m_load.reload();
}

void NavigationKeys::go_back() {
    if (webkit_web_view_can_go_back(m_view)) {
        webkit_web_view_go_back(m_view);
    }
}

void NavigationKeys::go_forward() {
    if (webkit_web_view_can_go_forward(m_view)) {
        webkit_web_view_go_forward(m_view);
    }
}

}  // namespace korvalun::shell
