#include "shell/page_chrome.h"

namespace korvalun::shell {

PageChrome::PageChrome(GtkApplication* app, GtkWindow* window, GtkBox* box, WebKitWebView* view,
                       url::Url home)
    : m_window(window) {
    g_object_add_weak_pointer(G_OBJECT(m_window), reinterpret_cast<gpointer*>(&m_window));
    // The webview moves into an overlay at the very place it had in the box, so that our
    // page, the progress line and the download bar can lie over it.
    GtkWidget* web = GTK_WIDGET(view);
    gint position = 0;
    GtkPackType pack = GTK_PACK_END;
    gboolean expand = TRUE;
    gboolean fill = TRUE;
    guint padding = 0;
    gtk_container_child_get(GTK_CONTAINER(box), web, "position", &position, "pack-type", &pack,
                            "expand", &expand, "fill", &fill, "padding", &padding, nullptr);
    GtkWidget* overlay = gtk_overlay_new();
    g_object_ref(web);
    gtk_container_remove(GTK_CONTAINER(box), web);
    gtk_container_add(GTK_CONTAINER(overlay), web);
    g_object_unref(web);
    gtk_box_pack_start(box, overlay, expand, fill, padding);
    gtk_container_child_set(GTK_CONTAINER(box), overlay, "pack-type", pack, "position", position,
                            nullptr);
    m_load = std::make_unique<LoadGuard>(view, GTK_OVERLAY(overlay), std::move(home));
    m_downloads = std::make_unique<Downloads>(view, GTK_OVERLAY(overlay));
    install_navigation_keys(app, window, view, *m_load);
}

PageChrome::~PageChrome() {
    if (m_window != nullptr) {
        // The window's actions look the guard up by this; it is going now.
        g_object_set_data(G_OBJECT(m_window), "korvalun-load-guard", nullptr);
        g_object_remove_weak_pointer(G_OBJECT(m_window), reinterpret_cast<gpointer*>(&m_window));
    }
}

bool PageChrome::decide_response(WebKitPolicyDecision* decision) {
    return m_downloads->decide_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
}

bool PageChrome::is_data_download(const url::Url& target, WebKitNavigationAction* action) {
    return target.scheme() == "data" && action != nullptr &&
           webkit_navigation_action_get_navigation_type(action) ==
               WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
           webkit_navigation_action_is_user_gesture(action) != FALSE;
}

void PageChrome::web_process_gone(WebKitWebProcessTerminationReason reason) {
    m_load->web_process_gone(reason);
}

}  // namespace korvalun::shell
