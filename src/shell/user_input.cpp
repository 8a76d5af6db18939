#include "shell/user_input.h"

#include "support/log.h"

namespace korvalun::shell {
namespace {

constexpr const char* record_key = "korvalun-user-input";

gboolean on_button_press(GtkWidget* /*widget*/, GdkEventButton* event, gpointer data) noexcept {
    // Double and triple clicks arrive as extra events after the presses themselves.
    if (event->type == GDK_BUTTON_PRESS) {
        static_cast<UserInput*>(data)->pressed(g_get_monotonic_time());
    }
    return FALSE;  // the page gets the press as always
}

gboolean on_key_press(GtkWidget* /*widget*/, GdkEventKey* event, gpointer data) noexcept {
    if (event->is_modifier == 0) {
        static_cast<UserInput*>(data)->pressed(g_get_monotonic_time());
    }
    return FALSE;
}

void on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer data) noexcept {
    if (event == WEBKIT_LOAD_COMMITTED) {
        static_cast<UserInput*>(data)->document_committed();
    }
}

// A page that prints by itself, in a loop if it likes, would put a modal dialog in the
// user's way again and again; a print that the user's press asked for goes ahead.
gboolean on_print(WebKitWebView* /*view*/, WebKitPrintOperation* /*operation*/,
                  gpointer data) noexcept {
    if (static_cast<UserInput*>(data)->take_press_for_print(g_get_monotonic_time())) {
        return FALSE;  // the engine shows its dialog
    }
    log::warn("app_lib", "The page asked to print without the user's act; not printing");
    return TRUE;
}

void destroy_record(gpointer data) noexcept {
    delete static_cast<UserInput*>(data);
}

}  // namespace

void UserInput::pressed(gint64 now_us) {
    m_press_us = now_us;
    m_press_unused = true;
    m_print_unused = true;
}

bool UserInput::take_press_for_print(gint64 now_us) {
    if (!m_print_unused || !handling_press(now_us, press_window_us)) {
        return false;
    }
    m_print_unused = false;
    return true;
}

bool UserInput::handling_press(gint64 now_us, gint64 within_us) const {
    return m_press_us != 0 && now_us >= m_press_us && now_us - m_press_us <= within_us;
}

Initiator UserInput::classify(WebKitNavigationAction* action, gint64 now_us) {
    if (action == nullptr) {
        return Initiator::page;
    }
    switch (webkit_navigation_action_get_navigation_type(action)) {
        case WEBKIT_NAVIGATION_TYPE_RELOAD:
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
            // Reloads, retries and history moves repeat what was there; they ask for nothing new.
            return Initiator::page;
        default:
            break;
    }
    if (webkit_navigation_action_is_redirect(action) != FALSE) {
        if (now_us < m_user_load_until_us) {
            m_user_load_until_us = 0;  // one redirect chain, one launch at most
            return Initiator::user;
        }
        return Initiator::page;
    }
    // The engine's gesture flag alone is not enough (it follows a press through timers and
    // promises for a while); the press must be fresh and not yet used by another navigation.
    if (webkit_navigation_action_is_user_gesture(action) == FALSE || !m_press_unused ||
        !handling_press(now_us, press_window_us)) {
        return Initiator::page;
    }
    m_press_unused = false;
    return Initiator::user;
}

void UserInput::load_went_ahead(Initiator initiator, gint64 now_us) {
    if (initiator == Initiator::user) {
        m_user_load_until_us = now_us + redirect_window_us;
    }
}

void UserInput::document_committed() {
    m_user_load_until_us = 0;
}

void watch_user_input(WebKitWebView* view) {
    if (view == nullptr || user_input(view) != nullptr) {
        return;
    }
    auto* record = new UserInput();
    g_object_set_data_full(G_OBJECT(view), record_key, record, destroy_record);
    // Connected before the webview's own handlers run, which is where the page sees the event.
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), record);
    g_signal_connect(view, "key-press-event", G_CALLBACK(on_key_press), record);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), record);
    g_signal_connect(view, "print", G_CALLBACK(on_print), record);
}

UserInput* user_input(WebKitWebView* view) {
    return view != nullptr ? static_cast<UserInput*>(g_object_get_data(G_OBJECT(view), record_key))
                           : nullptr;
}

Initiator initiator_of(WebKitWebView* view, WebKitNavigationAction* action) {
    UserInput* record = user_input(view);
    return record != nullptr ? record->classify(action, g_get_monotonic_time()) : Initiator::page;
}

}  // namespace korvalun::shell
