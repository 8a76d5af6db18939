#include "shell/around_page/page_load/hang_bar.h"

#include "shell/around_page/common/widget_style.h"

#include "shell/core/guarded.h"
#include "support/i18n.h"

namespace korvalun::shell {
namespace {

// As long as the engine itself waits before it calls a process unresponsive.
constexpr guint probe_timeout_ms = 3000;
// The probe runs in a world of ours: nothing of the page's sees it or can answer for it.
constexpr const char* probe_world = "korvalun-probe";

const char* bar_css = R"css(
.kl-hang { background-color: #7a3410; }
.kl-hang label { color: #ffffff; font-size: 12pt; }
)css";

void on_wait(GtkButton* /*button*/, gpointer self) noexcept {
    guarded("the not-responding bar", [&] { static_cast<HangBar*>(self)->wait(); });
}

void on_reload(GtkButton* /*button*/, gpointer self) noexcept {
    guarded("the not-responding bar", [&] { static_cast<HangBar*>(self)->reload(); });
}

gboolean on_press(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer self) noexcept {
    guarded("the not-responding bar", [&] { static_cast<HangBar*>(self)->probe(); });
    return FALSE;  // the page gets the press as always
}

// One question to the web process, and whom its answer is for.
struct ProbeTicket {
    std::weak_ptr<HangBar*> bar;
    unsigned number = 0;
};

void on_probe_answered(GObject* view, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<ProbeTicket> ticket(static_cast<ProbeTicket*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(JSCValue) value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (const auto bar = ticket->bar.lock()) {
        // An error is a process that went (ended, or left for another) before it answered:
        // no word either way.
        guarded("the not-responding bar",
                [&] { (*bar)->on_probe_finished(ticket->number, error == nullptr); });
    }
}

}  // namespace

HangBar::HangBar(WebKitWebView* view, GtkOverlay* overlay) : m_view(view), m_overlay(overlay) {
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_press), this);
    g_signal_connect(view, "key-press-event", G_CALLBACK(on_press), this);
}

HangBar::~HangBar() {
    g_clear_handle_id(&m_probe_source, g_source_remove);
    g_signal_handlers_disconnect_by_data(m_view, this);
}

void HangBar::build() {
    if (m_bar != nullptr) {
        return;
    }
    GtkWidget* text = gtk_label_new(_("The page is not responding."));
    gtk_label_set_xalign(GTK_LABEL(text), 0.0F);
    gtk_label_set_ellipsize(GTK_LABEL(text), PANGO_ELLIPSIZE_END);
    gtk_widget_set_margin_start(text, 8);
    GtkWidget* wait = gtk_button_new_with_mnemonic(_("_Wait"));
    GtkWidget* reload = gtk_button_new_with_mnemonic(_("_Reload"));
    GtkWidget* bar =
        add_overlay_bar(m_overlay, GTK_ALIGN_START, bar_css, "kl-hang", text, {wait, reload});
    g_signal_connect(wait, "clicked", G_CALLBACK(on_wait), this);
    g_signal_connect(reload, "clicked", G_CALLBACK(on_reload), this);
    m_bar = bar;
}

bool HangBar::reload_if_hung() {
    if (!m_engine_hung && !m_probe_hung &&
        webkit_web_view_get_is_web_process_responsive(m_view) != FALSE) {
        return false;
    }
    // A hung process never gets to a reload: ending it is the only way on. Its end is the
    // load guard's to answer, which loads the page again in a new process.
    g_printerr("KorvaLUN: ending the page's process to load it again\n");
    clear_hang();
    webkit_web_view_terminate_web_process(m_view);
    return true;
}

void HangBar::probe() {
    if (m_probe_source != 0 || m_probe_hung) {
        return;  // one question at a time; a hung process answers the one it has
    }
    m_probe_source = g_timeout_add(probe_timeout_ms, on_probe_timeout, this);
    webkit_web_view_evaluate_javascript(m_view, "0", -1, probe_world, nullptr, nullptr,
                                        on_probe_answered,
                                        new ProbeTicket{m_alive, ++m_probe_number});
}

gboolean HangBar::on_probe_timeout(gpointer self) noexcept {
    auto* bar = static_cast<HangBar*>(self);
    bar->m_probe_source = 0;
    guarded("the not-responding bar", [&] {
        bar->m_probe_hung = true;
        bar->update();
    });
    return G_SOURCE_REMOVE;
}

void HangBar::on_probe_finished(unsigned number, bool answered) {
    if (number == m_probe_number) {
        g_clear_handle_id(&m_probe_source, g_source_remove);
    }
    if (answered && m_probe_hung) {
        m_probe_hung = false;
        m_waited = false;  // it answered: the next hang is news again
    }
    update();
}

void HangBar::on_responsiveness_changed(bool responsive) {
    m_engine_hung = !responsive;
    if (responsive) {
        m_waited = false;
    }
    update();
}

void HangBar::update() {
    const bool show = (m_engine_hung || m_probe_hung) && !m_waited;
    if (show == m_showing) {
        return;
    }
    m_showing = show;
    if (show) {
        build();
        gtk_widget_show(m_bar);
        // For whoever reads the program's output, as the failure page writes its own.
        g_printerr("KorvaLUN: the page is not responding\n");
    } else {
        gtk_widget_hide(m_bar);
    }
}

void HangBar::clear_hang() {
    g_clear_handle_id(&m_probe_source, g_source_remove);
    m_engine_hung = false;
    m_probe_hung = false;
    m_waited = false;
    update();
}

void HangBar::on_committed() {
    clear_hang();
}

void HangBar::on_web_process_ended(WebKitWebProcessTerminationReason /*reason*/) {
    clear_hang();
}

void HangBar::wait() {
    m_waited = true;
    update();
}

void HangBar::reload() {
    (void)reload_if_hung();
}

}  // namespace korvalun::shell
