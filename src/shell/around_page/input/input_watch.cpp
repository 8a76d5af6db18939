#include "shell/around_page/input/input_watch.h"

namespace korvalun::shell {
namespace {

gboolean on_button_press(GtkWidget* /*widget*/, GdkEventButton* event, gpointer data) noexcept {
    // Double and triple clicks arrive as extra events after the presses themselves.
    if (event->type == GDK_BUTTON_PRESS) {
        static_cast<UserInput*>(data)->pressed(g_get_monotonic_time());
    }
    return FALSE;  // the page gets the press as always
}

// GTK 3 marks no key event as a repeat: the display server repeats a key held down as
// presses without releases, so the record tells them apart by the key's releases.
gboolean on_key_press(GtkWidget* /*widget*/, GdkEventKey* event, gpointer data) noexcept {
    if (event->is_modifier == 0) {
        static_cast<UserInput*>(data)->key_pressed(event->hardware_keycode, g_get_monotonic_time());
    }
    return FALSE;
}

gboolean on_key_release(GtkWidget* /*widget*/, GdkEventKey* event, gpointer data) noexcept {
    static_cast<UserInput*>(data)->key_released(event->hardware_keycode);
    return FALSE;
}

// Keys let go of while another widget or window has the keyboard are released there; a key
// left marked as held would make the user's next press of it look like a repeat.
gboolean on_focus_out(GtkWidget* /*widget*/, GdkEventFocus* /*event*/, gpointer data) noexcept {
    static_cast<UserInput*>(data)->keys_lost();
    return FALSE;
}

NavigationFacts::Kind kind_of(WebKitNavigationType type) {
    switch (type) {
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
            return NavigationFacts::Kind::link;
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
            return NavigationFacts::Kind::form;
        case WEBKIT_NAVIGATION_TYPE_RELOAD:
            return NavigationFacts::Kind::reload;
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
            return NavigationFacts::Kind::back_forward;
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
            return NavigationFacts::Kind::form_resubmitted;
        case WEBKIT_NAVIGATION_TYPE_OTHER:
            break;
    }
    return NavigationFacts::Kind::other;
}

NavigationFacts navigation_facts(WebKitNavigationAction* action) {
    return {
        kind_of(webkit_navigation_action_get_navigation_type(action)),
        webkit_navigation_action_is_redirect(action) != FALSE,
        webkit_navigation_action_is_user_gesture(action) != FALSE,
    };
}

}  // namespace

InputWatch::InputWatch(WebKitWebView* view, const LockState& lock) : m_view(view), m_record(lock) {
    // Connected before the webview's own handlers run, which is where the page sees the event.
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), &m_record);
    g_signal_connect(view, "key-press-event", G_CALLBACK(on_key_press), &m_record);
    g_signal_connect(view, "key-release-event", G_CALLBACK(on_key_release), &m_record);
    g_signal_connect(view, "focus-out-event", G_CALLBACK(on_focus_out), &m_record);
}

InputWatch::~InputWatch() {
    g_signal_handlers_disconnect_by_data(m_view, &m_record);
}

Initiator InputWatch::initiator_of(WebKitNavigationAction* action) {
    if (action == nullptr) {
        return Initiator::page;
    }
    return m_record.classify(navigation_facts(action), g_get_monotonic_time());
}

bool InputWatch::on_navigation_allowed(const NavigationStep& step) {
    if (step.action != nullptr) {
        m_record.load_went_ahead(navigation_facts(step.action), step.initiator,
                                 g_get_monotonic_time());
    }
    return false;
}

void InputWatch::on_load_started() {
    m_record.load_started(g_get_monotonic_time());
}

void InputWatch::on_committed() {
    m_record.document_committed();
}

bool InputWatch::on_failed(const char* /*uri*/, const GError* /*error*/) {
    m_record.load_ended();
    return false;
}

bool InputWatch::on_tls_failed(const char* /*uri*/) {
    m_record.load_ended();
    return false;
}

void InputWatch::on_web_process_ended(WebKitWebProcessTerminationReason /*reason*/) {
    m_record.load_ended();
}

}  // namespace korvalun::shell
