/*
 * Connects reload, back and forward to keyboard accelerators and the mouse's side buttons, and
 * prunes the page's context menu. install_navigation_keys stores the guard and the webview on the
 * window under string keys, then adds window actions and binds accelerators to them. A key press
 * activates such an action, whose handler looks its target up again through those keys. The mouse
 * and menu callbacks hang on the webview's own signals and bypass the actions.
 */
#include <array>

#include "shell/page_chrome.h"
#include "support/log.h"

namespace korvalun::shell {
namespace {

constexpr std::string_view log_target = "app_lib";

WebKitWebView* view_of(gpointer data) {
    return WEBKIT_WEB_VIEW(data);
}

// Yields null once PageChrome's destructor has cleared the entry, which is why reload_action tests
// the result.
LoadGuard* guard_of(GtkWindow* window) {
    return static_cast<LoadGuard*>(g_object_get_data(G_OBJECT(window), "korvalun-load-guard"));
}

void reload_action(GSimpleAction* /*action*/, GVariant* /*parameter*/, gpointer window) noexcept {
    try {
        if (LoadGuard* guard = guard_of(GTK_WINDOW(window))) {
            guard->reload();
        }
    } catch (...) {
        log::warn(log_target, "reload failed");
    }
}

WebKitWebView* window_view(gpointer window) {
    return static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(window), "korvalun-webview"));
}

void back_action(GSimpleAction* /*action*/, GVariant* /*parameter*/, gpointer window) noexcept {
    if (WebKitWebView* view = window_view(window);
        view != nullptr && webkit_web_view_can_go_back(view)) {
        webkit_web_view_go_back(view);
    }
}

void forward_action(GSimpleAction* /*action*/, GVariant* /*parameter*/, gpointer window) noexcept {
    if (WebKitWebView* view = window_view(window);
        view != nullptr && webkit_web_view_can_go_forward(view)) {
        webkit_web_view_go_forward(view);
    }
}

// The mouse's side buttons (8 back, 9 forward, as X numbers them).
gboolean button_cb(GtkWidget* /*widget*/, GdkEventButton* event, gpointer data) noexcept {
    // On a double click GDK sends an extra GDK_2BUTTON_PRESS after the second ordinary press.
    // Accepting only GDK_BUTTON_PRESS makes two quick clicks go back two pages, not three.
    if (event->type != GDK_BUTTON_PRESS || (event->button != 8 && event->button != 9)) {
        return FALSE;
    }
    WebKitWebView* view = view_of(data);
    if (event->button == 8 && webkit_web_view_can_go_back(view)) {
        webkit_web_view_go_back(view);
    } else if (event->button == 9 && webkit_web_view_can_go_forward(view)) {
        webkit_web_view_go_forward(view);
    }
    // A side button counts as handled even with no history to move to, so the press does not go on
    // to the webview's own handler.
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
            return false;
        default:
            return true;
    }
}

gboolean context_menu_cb(WebKitWebView* /*view*/, WebKitContextMenu* menu, GdkEvent* /*event*/,
                         WebKitHitTestResult* /*hit*/, gpointer /*data*/) noexcept {
    // Removal changes the menu's own list, so the loop walks a shallow copy; g_list_free then
    // releases the copy's nodes, not the items.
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
        // A pass removes at most one item, because n is stale after that. With separator, Copy,
        // separator, n is 3 and position 0 goes; the next pass has n at 2 and removes position 1;
        // the third finds only Copy and ends the loop. An empty menu gives a null item and ends it
        // too.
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
    // TRUE keeps WebKit from showing the menu, here when nothing is left in it.
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

}  // namespace

void install_navigation_keys(GtkApplication* app, GtkWindow* window, WebKitWebView* view,
                             LoadGuard& load) {
    // No destroy function is given, so the window does not own the guard; PageChrome clears this
    // entry when the guard goes.
    g_object_set_data(G_OBJECT(window), "korvalun-load-guard", &load);
    g_object_set_data(G_OBJECT(window), "korvalun-webview", view);
    static const GActionEntry entries[] = {
        {"reload", reload_action, nullptr, nullptr, nullptr, {}},
        {"go-back", back_action, nullptr, nullptr, nullptr, {}},
        {"go-forward", forward_action, nullptr, nullptr, nullptr, {}},
    };
    g_action_map_add_action_entries(G_ACTION_MAP(window), entries, G_N_ELEMENTS(entries), window);
    const char* reload_keys[] = {"F5", "<Control>r", nullptr};
    const char* back_keys[] = {"<Alt>Left", "Back", nullptr};
    const char* forward_keys[] = {"<Alt>Right", "Forward", nullptr};
    gtk_application_set_accels_for_action(app, "win.reload", reload_keys);
    gtk_application_set_accels_for_action(app, "win.go-back", back_keys);
    gtk_application_set_accels_for_action(app, "win.go-forward", forward_keys);
    g_signal_connect(view, "button-press-event", G_CALLBACK(button_cb), view);
    g_signal_connect(view, "context-menu", G_CALLBACK(context_menu_cb), nullptr);
}

}  // namespace korvalun::shell
