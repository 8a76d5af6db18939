#include "shell/around_page/chrome/hidden_hint.h"

#include "shell/core/guarded.h"
#include "shell/platform/state_file.h"
#include "support/i18n.h"

namespace korvalun::shell {
namespace {

void on_hide(GtkWidget* /*window*/, gpointer self) noexcept {
    guarded("the hint after hiding", [&] { static_cast<HiddenHint*>(self)->on_hidden(); });
}

// Whether a key the user pressed is what hid the window, rather than a request over the
// session bus (a global key of the desktop's own, which the user set up and knows).
bool hidden_by_keys() {
    g_autoptr(GdkEvent) event = gtk_get_current_event();
    return event != nullptr && (gdk_event_get_event_type(event) == GDK_KEY_PRESS ||
                                gdk_event_get_event_type(event) == GDK_KEY_RELEASE);
}

}  // namespace

HiddenHint::HiddenHint(GtkApplication* app, GtkWindow* window, std::optional<std::string> note)
    : m_app(app), m_window(window), m_note(std::move(note)) {
    g_signal_connect(window, "hide", G_CALLBACK(on_hide), this);
}

HiddenHint::~HiddenHint() {
    g_signal_handlers_disconnect_by_data(m_window, this);
}

void HiddenHint::on_hidden() {
    // A window that closes is hidden on its way out too.
    if (m_told || gtk_widget_in_destruction(GTK_WIDGET(m_window)) != FALSE || !hidden_by_keys()) {
        return;
    }
    m_told = true;
    // Looked for at the first hide by keys, not at start: most starts never hide.
    if (m_note) {
        if (read_state_file(*m_note).status != StateFile::Status::missing) {
            return;  // told at an earlier start
        }
        save_state_file(*m_note, "");
    }
    g_autoptr(GNotification) hint = g_notification_new("KorvaLUN");
    g_notification_set_body(hint, _("KorvaLUN is hidden — start it again to bring it back"));
    // Clicking it starts the program again, as it were: the window comes back.
    g_application_send_notification(G_APPLICATION(m_app), "hidden-hint", hint);
}

}  // namespace korvalun::shell
