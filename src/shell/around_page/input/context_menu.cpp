#include "shell/around_page/input/context_menu.h"

#include <array>

namespace korvalun::shell {
namespace {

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

gboolean on_context_menu(WebKitWebView* /*view*/, WebKitContextMenu* menu, GdkEvent* /*event*/,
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

ContextMenu::ContextMenu(WebKitWebView* view) : m_view(view) {
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), this);
}

ContextMenu::~ContextMenu() {
    g_signal_handlers_disconnect_by_data(m_view, this);
}

}  // namespace korvalun::shell
