/*
 * Forgets a session after a time without input, with a notice over the page that counts down
 * first. Events on the window and the view reach input_seen, which notes the time, while a timer
 * of one second calls tick, which compares that time with limit() and goes on, warns or forgets.
 * Everything that changes the limit, and the unlock, goes through restart, which sets both the
 * idle time and the timer anew. Once m_forgotten is set, no tick acts again.
 */
#include "shell/around_page/lock/public_session.h"

#include <string>

#include "shell/around_page/common/users_act.h"
#include "shell/around_page/common/widget_style.h"
#include "shell/core/guarded.h"
#include "support/i18n.h"

namespace korvalun::shell {
namespace {

const char* notice_css = R"css(
.kl-public-session { background-color: #1d4f91; }
.kl-public-session label { color: #ffffff; font-size: 13pt; }
)css";

PublicSession* session_of(gpointer data) {
    return static_cast<PublicSession*>(data);
}

gboolean on_event(GtkWidget* /*widget*/, GdkEvent* event, gpointer self) noexcept {
    if (is_users_act(event)) {
        guarded("a public session", [&] { session_of(self)->input_seen(); });
    }
    return FALSE;  // the page gets its input as always
}

gboolean on_tick(gpointer self) noexcept {
    guarded("a public session", [&] { session_of(self)->tick(); });
    // The timer stays in place after each tick, so m_tick_source remains a valid id until restart
    // or the destructor removes it.
    return G_SOURCE_CONTINUE;
}

}  // namespace

PublicSession::PublicSession(GtkWindow* window, WebKitWebView* view, GtkOverlay* overlay,
                             LockAfter forget_after, std::function<void()> forget)
    : m_window(window), m_view(view), m_forget(std::move(forget)), m_forget_after(forget_after) {
    GtkWidget* text = gtk_label_new("");
    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
    m_notice_text = GTK_LABEL(text);
    m_notice = add_overlay_bar(overlay, GTK_ALIGN_START, notice_css, "kl-public-session", text, {});
    // Both widgets are watched because GTK stops passing an event up once a child has handled it:
    // a click the page takes would not reach the window. An event seen by both only notes the time
    // twice.
    g_signal_connect(window, "event", G_CALLBACK(on_event), this);
    g_signal_connect(view, "event", G_CALLBACK(on_event), this);
    // Last, since restart hides the notice and so needs m_notice to exist.
    restart();
}

// The timer and the handlers hold a bare pointer to this, so they must go with it. The window and
// the view must still exist here.
PublicSession::~PublicSession() {
    if (m_tick_source != 0) {
        g_source_remove(m_tick_source);
    }
    g_signal_handlers_disconnect_by_data(m_window, this);
    g_signal_handlers_disconnect_by_data(m_view, this);
}

void PublicSession::set_forget_after(LockAfter after) {
    m_forget_after = after;
    restart();
}

void PublicSession::set_idle_seconds(std::int64_t seconds) {
    m_idle_seconds = seconds;
    restart();
}

std::int64_t PublicSession::limit() const {
    // Seconds above 0 win over the choice: with m_idle_seconds at 5 the limit is 5, and at 0 it is
    // what m_forget_after gives.
    return m_idle_seconds > 0 ? m_idle_seconds : lock_after_seconds(m_forget_after);
}

void PublicSession::restart() {
    if (m_tick_source != 0) {
        g_source_remove(m_tick_source);
        // Cleared because a new timer may not follow, and the destructor would then remove a
        // source that is already gone.
        m_tick_source = 0;
    }
    m_last_input_us = g_get_monotonic_time();
    hide_notice();
    // A limit of 0 or less means the session is not forgotten for idleness, so no timer runs.
    if (limit() > 0 && !m_forgotten) {
        m_tick_source = g_timeout_add_seconds(1, on_tick, this);
    }
}

void PublicSession::hide_notice() {
    if (gtk_widget_get_visible(m_notice) != FALSE) {
        gtk_widget_hide(m_notice);
        g_printerr("KorvaLUN: the session is kept: there was input\n");
    }
}

void PublicSession::input_seen() {
    m_last_input_us = g_get_monotonic_time();
    hide_notice();
}

void PublicSession::on_lock_changed(bool locked) {
    m_locked = locked;
    if (!locked) {
        // Ticks do nothing while locked, but m_last_input_us grows old. Without a fresh start, the
        // first tick after the unlock would count the locked time as idle.
        restart();
    }
}

void PublicSession::tick() {
    if (m_locked || m_forgotten) {
        return;
    }
    // Whole seconds, rounded down: 59.9 seconds without input count as 59. The monotonic clock
    // keeps a change of the system's time from ending a session early.
    const std::int64_t idle = (g_get_monotonic_time() - m_last_input_us) / G_USEC_PER_SEC;
    const SessionIdle now = public_session_idle(idle, limit());
    switch (now.step) {
        case SessionIdle::Step::go_on:
            hide_notice();
            break;
        case SessionIdle::Step::warn: {
            // Asked before the notice is shown, so that the line on standard error comes once per
            // notice while the text is renewed at each tick.
            const bool first = gtk_widget_get_visible(m_notice) == FALSE;
            const std::string seconds = std::to_string(now.seconds_left);
            gtk_label_set_text(m_notice_text,
                               i18n::fill(P_("Without input, everything of this session is "
                                             "forgotten in %s second. Press a key or move the "
                                             "mouse to keep it.",
                                             "Without input, everything of this session is "
                                             "forgotten in %s seconds. Press a key or move the "
                                             "mouse to keep it.",
                                             static_cast<unsigned long>(now.seconds_left)),
                                          {seconds})
                                   .c_str());
            gtk_widget_show(m_notice);
            if (first) {
                g_printerr("KorvaLUN: the session will be forgotten in %s seconds\n",
                           seconds.c_str());
            }
            break;
        }
        case SessionIdle::Step::forget:
            // Once: the window replaces the page, and this with it.
            m_forgotten = true;
            // Not through hide_notice, which would report that the session is kept.
            gtk_widget_hide(m_notice);
            g_printerr("KorvaLUN: the session is forgotten after a time without input\n");
            if (m_forget) {
                m_forget();
            }
            break;
    }
}

}  // namespace korvalun::shell
