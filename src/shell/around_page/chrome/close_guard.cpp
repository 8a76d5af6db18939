#include "shell/around_page/chrome/close_guard.h"

#include "shell/core/guarded.h"
#include "support/i18n.h"

namespace korvalun::shell {
namespace {

// The question while a download runs, in one place.
struct Texts {
    const char* title = N_("A download is still running");
    const char* question = N_("Close KorvaLUN and stop the download?");
    const char* detail = N_("The file that is still downloading will not be kept.");
    const char* keep = N_("_Keep downloading");
    const char* close = N_("_Close and stop");
};
constexpr Texts texts;

void on_response(GtkDialog* /*dialog*/, gint response, gpointer self) noexcept {
    guarded("the close question", [&] { static_cast<CloseGuard*>(self)->on_answer(response); });
}

gboolean on_delete(GtkWidget* /*window*/, GdkEvent* /*event*/, gpointer self) noexcept {
    static_cast<CloseGuard*>(self)->request_close();
    return TRUE;  // the page decides first; close_now destroys the window when it may go
}

void on_page_close(WebKitWebView* /*view*/, gpointer self) noexcept {
    static_cast<CloseGuard*>(self)->page_closed();
}

}  // namespace

CloseGuard::CloseGuard(GtkWindow* window, WebKitWebView* view, const LockState& lock)
    : m_window(window), m_view(view), m_lock(lock) {
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(view, "close", G_CALLBACK(on_page_close), this);
}

CloseGuard::~CloseGuard() {
    if (m_dialog != nullptr) {
        g_signal_handlers_disconnect_by_data(m_dialog, this);
        gtk_widget_destroy(m_dialog);
    }
    g_signal_handlers_disconnect_by_data(m_window, this);
    g_signal_handlers_disconnect_by_data(m_view, this);
}

void CloseGuard::request_close() {
    if (m_lock.locked()) {
        g_printerr("KorvaLUN: the window is locked: it does not close\n");
        return;
    }
    const gint64 now = g_get_monotonic_time();
    if (m_asked_us != 0 && now - m_asked_us < close_insist_window_us) {
        close_now();
        return;
    }
    m_asked_us = now;
    if (m_question.busy && m_question.busy()) {
        if (m_dialog == nullptr) {
            m_dialog = gtk_message_dialog_new(m_window, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                              GTK_BUTTONS_NONE, "%s", _(texts.question));
            gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(m_dialog), "%s",
                                                     _(texts.detail));
            gtk_window_set_title(GTK_WINDOW(m_dialog), _(texts.title));
            gtk_dialog_add_buttons(GTK_DIALOG(m_dialog), _(texts.keep), GTK_RESPONSE_CANCEL,
                                   _(texts.close), GTK_RESPONSE_ACCEPT, nullptr);
            gtk_dialog_set_default_response(GTK_DIALOG(m_dialog), GTK_RESPONSE_CANCEL);
            g_signal_connect(m_dialog, "response", G_CALLBACK(on_response), this);
        }
        gtk_window_present(GTK_WINDOW(m_dialog));
        return;
    }
    close_page();
}

void CloseGuard::on_answer(int response) {
    if (m_dialog != nullptr) {
        g_signal_handlers_disconnect_by_data(m_dialog, this);
        gtk_widget_destroy(m_dialog);
        m_dialog = nullptr;
    }
    m_asked_us = 0;
    if (response != GTK_RESPONSE_ACCEPT) {
        return;
    }
    if (m_question.stop) {
        m_question.stop();
    }
    close_page();
}

void CloseGuard::close_page() {
    // The engine runs the page's beforeunload handler; if it lets the page go, or the user
    // chooses to leave in the engine's dialog, the webview emits "close".
    m_page_asked = true;
    webkit_web_view_try_close(m_view);
}

void CloseGuard::page_closed() {
    // The engine says "close" alike for the page's own window.close() and for its answer to
    // the user's close; only the answer closes. One that comes while locked is refused too:
    // the user closes again after the unlock.
    if (!m_page_asked || m_lock.locked()) {
        g_printerr("KorvaLUN: the page asked to close the window; refused\n");
        return;
    }
    close_now();
}

void CloseGuard::close_now() {
    gtk_widget_destroy(GTK_WIDGET(m_window));
}

}  // namespace korvalun::shell
