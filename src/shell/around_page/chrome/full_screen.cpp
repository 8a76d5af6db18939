#include "shell/around_page/chrome/full_screen.h"

#include <string>
#include <utility>

#include "shell/around_page/common/widget_style.h"
#include "shell/core/guarded.h"
#include "shell/core/load_failure.h"
#include "support/i18n.h"

namespace korvalun::shell {
namespace {

// Long enough to be read, short enough not to sit over what the page shows full screen.
constexpr guint notice_seconds = 5;
// Takes the page out of its full screen now, or as soon as an entry under way is complete
// (for two seconds at most). Runs in a world of ours, with the document's own exitFullscreen:
// a page that replaced its own cannot keep the screen so.
constexpr const char* leave_script = R"js((function () {
  function leave() { if (!document.fullscreenElement) return false; document.exitFullscreen(); return true; }
  if (leave()) return;
  const onchange = function () { if (leave()) document.removeEventListener("fullscreenchange", onchange); };
  document.addEventListener("fullscreenchange", onchange);
  setTimeout(function () { document.removeEventListener("fullscreenchange", onchange); }, 2000);
})();)js";
constexpr const char* script_world = "korvalun-full-screen";

const char* notice_css = R"css(
.kl-full-screen { background-color: #202b29; }
.kl-full-screen label { color: #ffffff; font-size: 13pt; }
)css";

bool window_is_full(GtkWindow* window) {
    GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window));
    return g != nullptr && (gdk_window_get_state(g) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

gboolean on_key(GtkWidget* /*window*/, GdkEventKey* event, gpointer self) noexcept {
    bool taken = false;
    guarded("full screen", [&] { taken = static_cast<FullScreen*>(self)->key_pressed(*event); });
    return taken ? TRUE : FALSE;
}

}  // namespace

FullScreen::FullScreen(GtkWindow* window, WebKitWebView* view, GtkOverlay* overlay,
                       UserInput& input, url::Url home)
    : m_window(window), m_view(view), m_overlay(overlay), m_input(input), m_home(std::move(home)) {
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), this);
}

void FullScreen::build_notice() {
    if (m_notice != nullptr) {
        return;
    }
    // Over the page and letting every click through to it: the notice only tells.
    GtkWidget* notice = gtk_event_box_new();
    GtkWidget* text = gtk_label_new("");
    style_widgets(notice_css, "kl-full-screen", {notice, text});
    gtk_widget_set_margin_start(text, 24);
    gtk_widget_set_margin_end(text, 24);
    gtk_widget_set_margin_top(text, 14);
    gtk_widget_set_margin_bottom(text, 14);
    gtk_container_add(GTK_CONTAINER(notice), text);
    gtk_widget_set_halign(notice, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(notice, GTK_ALIGN_START);
    gtk_widget_set_no_show_all(notice, TRUE);
    gtk_widget_show(text);
    gtk_overlay_add_overlay(m_overlay, notice);
    gtk_overlay_set_overlay_pass_through(m_overlay, notice, TRUE);
    m_notice = notice;
    m_notice_text = GTK_LABEL(text);
}

FullScreen::~FullScreen() {
    g_signal_handlers_disconnect_by_data(m_window, this);
    g_clear_handle_id(&m_notice_source, g_source_remove);
}

bool FullScreen::on_enter_request() {
    // The engine's own rule lets a timer or a promise carry a click for seconds; the screen
    // is taken only by a press the page is handling now, and once for each press.
    if (!m_input.take_press_for_fullscreen(g_get_monotonic_time())) {
        g_printerr("KorvaLUN: refused full screen: the page is not handling the user's press\n");
        // Handling the signal only keeps the window as it is: the engine still gives the
        // page's element the whole webview, which is taken back at once.
        leave_page();
        return true;
    }
    const char* uri = webkit_web_view_get_uri(m_view);
    const std::string host = failure_host(uri != nullptr ? uri : "", m_home);
    m_page_full = true;
    // A page full screen can draw anything, a password dialog of the desktop's look among
    // them: the user is told whose page this is and the way out.
    const std::string text = i18n::fill(_("%s is now full screen — press Escape to leave"), {host});
    show_notice(text.c_str());
    g_printerr("KorvaLUN: %s is now full screen\n", host.c_str());
    return false;  // the engine makes the window full screen
}

void FullScreen::on_left() {
    m_page_full = false;
    hide_notice();
    // The key that left (Escape, F11) is a press like any other: it must not be the one that
    // takes the page straight back in.
    m_input.use_up_press_for_fullscreen();
}

void FullScreen::toggle() {
    if (window_is_full(m_window)) {
        leave();
    } else {
        gtk_window_fullscreen(m_window);
        show_notice(_("Full screen — press F11 to leave"));
    }
}

void FullScreen::leave() {
    if (m_page_full) {
        leave_page();
    }
    hide_notice();
    // A hung page never runs the script: the window leaves full screen all the same, and
    // from then on F11 goes by the window's state alone.
    gtk_window_unfullscreen(m_window);
}

void FullScreen::on_lock_changed(bool locked) {
    if (locked && window_is_full(m_window)) {
        leave();
    }
}

bool FullScreen::key_pressed(const GdkEventKey& event) {
    if (event.keyval != GDK_KEY_Escape || !m_page_full || !window_is_full(m_window)) {
        return false;
    }
    // What the engine would do with it, and what F11 does.
    toggle();
    return true;
}

void FullScreen::leave_page() {
    webkit_web_view_evaluate_javascript(m_view, leave_script, -1, script_world, nullptr, nullptr,
                                        nullptr, nullptr);
}

void FullScreen::show_notice(const char* text) {
    build_notice();
    gtk_label_set_text(m_notice_text, text);
    gtk_widget_show(m_notice);
    g_clear_handle_id(&m_notice_source, g_source_remove);
    m_notice_source = g_timeout_add_seconds(notice_seconds, on_notice_timer, this);
}

gboolean FullScreen::on_notice_timer(gpointer self) noexcept {
    auto* full = static_cast<FullScreen*>(self);
    full->m_notice_source = 0;
    guarded("full screen", [&] { full->hide_notice(); });
    return G_SOURCE_REMOVE;
}

void FullScreen::hide_notice() {
    g_clear_handle_id(&m_notice_source, g_source_remove);
    if (m_notice != nullptr) {
        gtk_widget_hide(m_notice);
    }
}

}  // namespace korvalun::shell
