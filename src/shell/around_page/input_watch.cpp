#include "shell/around_page/input_watch.h"

#include "support/log.h"

namespace korvalun::shell {
namespace {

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

}  // namespace

InputWatch::InputWatch(WebKitWebView* view) : m_view(view) {
    // Connected before the webview's own handlers run, which is where the page sees the event.
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), &m_record);
    g_signal_connect(view, "key-press-event", G_CALLBACK(on_key_press), &m_record);
    g_signal_connect(view, "print", G_CALLBACK(on_print), &m_record);
}

InputWatch::~InputWatch() {
    g_signal_handlers_disconnect_by_data(m_view, &m_record);
}

Initiator InputWatch::initiator_of(WebKitNavigationAction* action) {
    if (action == nullptr) {
        return Initiator::page;
    }
    const NavigationFacts facts{
        kind_of(webkit_navigation_action_get_navigation_type(action)),
        webkit_navigation_action_is_redirect(action) != FALSE,
        webkit_navigation_action_is_user_gesture(action) != FALSE,
    };
    return m_record.classify(facts, g_get_monotonic_time());
}

void InputWatch::on_committed() {
    m_record.document_committed();
}

}  // namespace korvalun::shell
