#include <gdk/gdkx.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "shell/around_page/page_load/load_guard.h"
#include "shell/around_page/page_load/server_probe.h"
#include "shell/core/guarded.h"
#include "shell/core/origin.h"
#include "support/i18n.h"
#include "support/log.h"

namespace korvalun::shell {
namespace {

constexpr std::string_view log_target = "app_lib";
// A main-frame load that has had no answer for this long is stopped and shown as a time-out.
constexpr guint no_answer_seconds = 30;
// A second end of the web process this soon after the first counts as "in a row": the
// reloaded page brought it down again, and reloading once more would only loop.
constexpr gint64 crash_again_window_us = gint64{30} * G_USEC_PER_SEC;

using Kind = FailureKind;

// The engine's error as the failure page tells kinds apart.
LoadError facts_of(const GError& error) {
    LoadError facts;
    if (error.domain == G_RESOLVER_ERROR) {
        facts.domain = LoadError::Domain::resolver;
    } else if (error.domain == G_TLS_ERROR) {
        facts.domain = LoadError::Domain::tls;
    } else if (error.domain == G_IO_ERROR) {
        facts.domain = LoadError::Domain::io;
        switch (error.code) {
            case G_IO_ERROR_CONNECTION_REFUSED:
                facts.io = LoadError::Io::refused;
                break;
            case G_IO_ERROR_NETWORK_UNREACHABLE:
                facts.io = LoadError::Io::network_unreachable;
                break;
            case G_IO_ERROR_HOST_UNREACHABLE:
                facts.io = LoadError::Io::host_unreachable;
                break;
            case G_IO_ERROR_TIMED_OUT:
                facts.io = LoadError::Io::timed_out;
                break;
            case G_IO_ERROR_CONNECTION_CLOSED:
                facts.io = LoadError::Io::connection_closed;
                break;
            case G_IO_ERROR_PARTIAL_INPUT:
                facts.io = LoadError::Io::partial_input;
                break;
            case G_IO_ERROR_PROXY_FAILED:
            case G_IO_ERROR_PROXY_AUTH_FAILED:
            case G_IO_ERROR_PROXY_NEED_AUTH:
            case G_IO_ERROR_PROXY_NOT_ALLOWED:
                facts.io = LoadError::Io::proxy;
                break;
            case G_IO_ERROR_INVALID_DATA:
                facts.io = LoadError::Io::invalid_data;
                break;
            default:
                break;
        }
    } else if (const char* domain = g_quark_to_string(error.domain);
               domain != nullptr && g_str_has_prefix(domain, "soup")) {
        facts.domain = LoadError::Domain::http_library;
    }
    return facts;
}

// Loads that ended because we or the user chose so: not failures to show.
bool is_deliberate(const GError& error) {
    return g_error_matches(&error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
           g_error_matches(&error, WEBKIT_POLICY_ERROR,
                           WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
           g_error_matches(&error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

// The length the answer declares, when it declares one.
std::optional<std::int64_t> declared_length(WebKitURIResponse* response) {
    SoupMessageHeaders* headers =
        response != nullptr ? webkit_uri_response_get_http_headers(response) : nullptr;
    if (headers == nullptr ||
        soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH) {
        return std::nullopt;
    }
    return soup_message_headers_get_content_length(headers);
}

const char* page_css = R"css(
.kl-failure { background-color: #f4f6f5; }
.kl-failure .kl-heading { font-size: 20pt; font-weight: bold; color: #1f4e4a; }
.kl-failure .kl-body { font-size: 12pt; color: #2b2f2e; }
.kl-failure .kl-note { font-size: 11pt; color: #50605c; }
.kl-failure button { padding: 6px 22px; font-size: 12pt; }
progressbar.kl-progress trough, progressbar.kl-progress progress { min-height: 3px; }
progressbar.kl-progress trough { background: #d5e4e1; border: none; }
progressbar.kl-progress progress { background: #2f8f83; border: none; border-radius: 0; }
)css";

void add_css(GtkWidget* widget, const char* css_class) {
    static GtkCssProvider* const provider = [] {
        GtkCssProvider* p = gtk_css_provider_new();
        gtk_css_provider_load_from_data(p, page_css, -1, nullptr);
        return p;
    }();
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_style_context_add_class(style, css_class);
}

// Whatever is drawn over the webview makes the toolkit redraw the webview beneath it, and
// without GPU compositing the engine then waits up to half a second for the page's next
// frame, blocking the window, which a loading page does not send soon: the progress line
// cost a second of every start-up. On X11 the line gets a window of its own, which the X
// server clips, so that drawing it never touches the webview. The trough is opaque because
// such a window cannot show what lies under it.
void give_own_window(GtkWidget* widget, gpointer /*data*/) noexcept {
    GdkWindow* window = gtk_widget_get_parent_window(widget);
    if (window != nullptr && GDK_IS_X11_WINDOW(window)) {
        gdk_window_ensure_native(window);
    }
}

void on_load_progress(GObject* /*view*/, GParamSpec* /*pspec*/, gpointer self) noexcept {
    guarded("a load handler", [&] { static_cast<LoadGuard*>(self)->on_progress(); });
}

void on_network_event(GNetworkMonitor* /*monitor*/, gboolean available, gpointer self) noexcept {
    guarded("a load handler",
            [&] { static_cast<LoadGuard*>(self)->on_network_changed(available != FALSE); });
}

void on_try_again(GtkButton* /*button*/, gpointer self) noexcept {
    guarded("a load handler", [&] { static_cast<LoadGuard*>(self)->reload(); });
}

}  // namespace

LoadGuard::LoadGuard(WebKitWebView* view, GtkOverlay* overlay, url::Url home)
    : m_view(view), m_home(std::move(home)), m_overlay(overlay) {
    g_object_add_weak_pointer(G_OBJECT(m_view), reinterpret_cast<gpointer*>(&m_view));

    GtkWidget* progress = gtk_progress_bar_new();
    add_css(progress, "kl-progress");
    gtk_widget_set_valign(progress, GTK_ALIGN_START);
    gtk_widget_set_halign(progress, GTK_ALIGN_FILL);
    gtk_widget_set_no_show_all(progress, TRUE);
    gtk_overlay_add_overlay(overlay, progress);
    gtk_overlay_set_overlay_pass_through(overlay, progress, TRUE);
    m_progress = GTK_PROGRESS_BAR(progress);
    // Screen readers name it; it has no text of its own.
    atk_object_set_name(gtk_widget_get_accessible(progress), _("Page loading"));
    g_signal_connect_after(progress, "realize", G_CALLBACK(give_own_window), nullptr);

    g_signal_connect(m_view, "notify::estimated-load-progress", G_CALLBACK(on_load_progress), this);
}

void LoadGuard::build_page() {
    if (m_page != nullptr) {
        return;
    }
    // The page of our own is a native view over the webview: it runs no page script, so it
    // has neither the page marker nor the bridge, whatever address the webview is at.
    GtkWidget* page = gtk_event_box_new();
    add_css(page, "kl-failure");
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 16);
    gtk_widget_set_halign(column, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(column, GTK_ALIGN_CENTER);
    gtk_widget_set_margin_start(column, 32);
    gtk_widget_set_margin_end(column, 32);
    GtkWidget* heading = gtk_label_new("");
    add_css(heading, "kl-heading");
    GtkWidget* body = gtk_label_new("");
    add_css(body, "kl-body");
    for (GtkWidget* label : {heading, body}) {
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
        gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
        gtk_label_set_selectable(GTK_LABEL(label), FALSE);
        gtk_box_pack_start(GTK_BOX(column), label, FALSE, FALSE, 0);
    }
    GtkWidget* button = gtk_button_new_with_mnemonic(_("_Try again"));
    gtk_widget_set_halign(button, GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(column), button, FALSE, FALSE, 8);
    gtk_container_add(GTK_CONTAINER(page), column);
    gtk_widget_set_no_show_all(page, TRUE);
    gtk_widget_show_all(column);
    gtk_overlay_add_overlay(m_overlay, page);
    // Under the progress line, which shows the tries over it.
    gtk_overlay_reorder_overlay(m_overlay, page, 0);
    g_signal_connect(button, "clicked", G_CALLBACK(on_try_again), this);
    m_page = page;
    m_heading = GTK_LABEL(heading);
    m_body = GTK_LABEL(body);
    m_try_again = GTK_BUTTON(button);
}

void LoadGuard::watch_network() {
    if (m_monitor != nullptr) {
        return;
    }
    m_monitor = g_network_monitor_get_default();
    if (m_monitor != nullptr) {
        g_signal_connect(m_monitor, "network-changed", G_CALLBACK(on_network_event), this);
    }
}

LoadGuard::~LoadGuard() {
    cancel_retry();
    stop_watchdog();
    if (m_monitor != nullptr) {
        g_signal_handlers_disconnect_by_data(m_monitor, this);
    }
    if (m_view != nullptr) {
        g_signal_handlers_disconnect_by_data(m_view, this);
        g_object_remove_weak_pointer(G_OBJECT(m_view), reinterpret_cast<gpointer*>(&m_view));
    }
}

bool LoadGuard::may_retry(const std::string& uri) const {
    // Only pages of the application's own origin are tried again: an automatic load must
    // never end at the navigation rule that hands other addresses to the desktop.
    return is_hosted_origin(uri, m_home);
}

void LoadGuard::show(Kind kind, const std::string& uri, const std::string& detail, bool form) {
    m_kind = kind;
    m_form = form;
    m_probing = false;
    m_failed_uri = uri;
    m_retry_in_flight = false;
    const bool retries = retries_by_itself(kind);
    build_page();
    watch_network();
    const std::string host = failure_host(uri, m_home);
    const FailureText text = form ? form_failure_text(kind, host) : failure_text(kind, host, false);
    m_body_text = text.body;
    m_notes_retry = retries && may_retry(uri);
    gtk_label_set_text(m_heading, text.heading.c_str());
    // After a form, trying the load again is no way on: the way is back to the form.
    gtk_button_set_label(m_try_again, form ? _("_Back to the form") : _("_Try again"));
    const bool was_showing = m_showing;
    m_showing = true;
    gtk_widget_show(m_page);
    if (!was_showing) {
        gtk_widget_grab_focus(GTK_WIDGET(m_try_again));
    }
    // One line for whoever reads the program's output: which page is shown and why; never
    // the address itself, which says what the user was doing.
    g_printerr("KorvaLUN: showing the failure page \"%s\" for %s%s%s\n",
               gtk_label_get_text(m_heading), host.c_str(), detail.empty() ? "" : ": ",
               detail.c_str());
    if (retries) {
        schedule_retry();
    }
    show_note();
}

void LoadGuard::show_note() {
    if (m_body == nullptr) {
        return;
    }
    if (!m_notes_retry) {
        gtk_label_set_text(m_body, m_body_text.c_str());
        return;
    }
    const bool online =
        m_monitor == nullptr || g_network_monitor_get_network_available(m_monitor) != FALSE;
    const gint64 left_us = m_retry_source != 0 ? m_retry_at_us - g_get_monotonic_time() : 0;
    // Rounded up: "in 1 second" until the try starts, never "in 0 seconds".
    const auto left =
        static_cast<unsigned>(std::max<gint64>(0, (left_us + G_USEC_PER_SEC - 1) / G_USEC_PER_SEC));
    const RetryCountdown countdown{m_kind, online, m_retry_source != 0 ? left : 0};
    const std::string body =
        m_body_text + "\n\n" + (m_form ? form_retry_note(countdown) : retry_note(countdown));
    gtk_label_set_text(m_body, body.c_str());
}

gboolean LoadGuard::on_tick(gpointer self) noexcept {
    auto* guard = static_cast<LoadGuard*>(self);
    guarded("a load handler", [&] { guard->show_note(); });
    if (guard->m_retry_source == 0) {
        guard->m_tick_source = 0;
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

void LoadGuard::hide() {
    cancel_retry();
    m_pause.reset();
    m_form = false;
    m_probing = false;
    if (m_showing) {
        m_showing = false;
        gtk_widget_hide(m_page);
        g_printerr("KorvaLUN: the page is back\n");
    }
}

void LoadGuard::schedule_retry() {
    if (m_retry_source != 0 || !may_retry(m_failed_uri)) {
        return;  // one pending try at most: retries never pile up
    }
    const unsigned seconds = m_pause.next();
    m_retry_at_us = g_get_monotonic_time() + gint64{seconds} * G_USEC_PER_SEC;
    m_retry_source = g_timeout_add_seconds(seconds, on_retry_timer, this);
    if (m_tick_source == 0) {
        m_tick_source = g_timeout_add(1000, on_tick, this);
    }
    show_note();
}

void LoadGuard::cancel_retry() {
    g_clear_handle_id(&m_retry_source, g_source_remove);
    g_clear_handle_id(&m_tick_source, g_source_remove);
}

gboolean LoadGuard::on_retry_timer(gpointer self) noexcept {
    auto* guard = static_cast<LoadGuard*>(self);
    guard->m_retry_source = 0;
    guarded("a load handler", [&] { guard->retry_now(); });
    return G_SOURCE_REMOVE;
}

void LoadGuard::retry_now() {
    cancel_retry();
    if (m_view == nullptr || !m_showing || m_failed_uri.empty()) {
        return;
    }
    if (m_form) {
        // Loading the form's address again would send the form once more (or, as a GET,
        // fetch a page that holds nothing of it): only ask whether the server is back.
        look_for_server();
        return;
    }
    if (m_retry_in_flight && webkit_web_view_is_loading(m_view)) {
        return;  // the last try is still under way
    }
    m_retry_in_flight = true;
    show_note();
    webkit_web_view_load_uri(m_view, m_failed_uri.c_str());
}

void LoadGuard::reload() {
    if (m_view == nullptr) {
        return;
    }
    if (m_showing && m_form) {
        // Back to the form, still in the webview with what the user typed; sending it again
        // is the user's press on the page's own button.
        hide();
        return;
    }
    if (m_showing) {
        // The user asked: start over with the short pause if this try fails too.
        m_pause.reset();
        m_retry_in_flight = false;
        webkit_web_view_stop_loading(m_view);
        if (!m_failed_uri.empty()) {
            m_retry_in_flight = true;
            webkit_web_view_load_uri(m_view, m_failed_uri.c_str());
        }
        return;
    }
    webkit_web_view_reload(m_view);
}

void LoadGuard::on_network_changed(bool available) {
    if (available && m_showing && m_kind != Kind::process_gone) {
        retry_now();
    } else if (m_showing) {
        show_note();  // the network went: the note says so
    }
}

bool LoadGuard::on_navigation_allowed(const NavigationStep& step) {
    // Only a form is noted: the frames of the page go through here too, and their loads
    // must not make the main frame's form forgotten.
    if (step.sends_form && step.uri != nullptr) {
        m_form_uri = step.uri;
    }
    return false;
}

void LoadGuard::look_for_server() {
    if (m_view == nullptr || m_probing) {
        return;
    }
    m_probing = true;
    show_note();
    std::weak_ptr<LoadGuard*> alive = m_alive;
    probe_server(m_view, m_home.href(), [alive](bool answered) {
        if (const auto guard = alive.lock()) {
            (*guard)->on_probe_done(answered);
        }
    });
}

void LoadGuard::on_probe_done(bool answered) {
    if (!m_probing) {
        return;  // the page went meanwhile, or another failure replaced it
    }
    m_probing = false;
    if (!m_showing || !m_form) {
        return;
    }
    if (answered) {
        hide();
    } else {
        schedule_retry();
    }
}

bool LoadGuard::on_failed(const char* uri, const GError* error) {
    stop_watchdog();
    const std::string failed = uri != nullptr ? uri : "";
    // A redirect of the form's answer is a load of its own, made after the form arrived.
    const bool form = !m_form_uri.empty() && failed == m_form_uri;
    if (m_timed_out) {
        m_timed_out = false;
        m_form_uri.clear();
        show(Kind::timed_out, failed, "no answer for 30 s", form);
        return true;
    }
    if (error == nullptr) {
        m_form_uri.clear();
        show(Kind::other, failed, {}, form);
        return true;
    }
    if (is_deliberate(*error)) {
        m_form_uri.clear();
        // A retry that the user or a new navigation replaced: if our page is up, the next
        // automatic try is still due.
        if (m_showing && m_retry_in_flight) {
            m_retry_in_flight = false;
            schedule_retry();
        }
        return false;
    }
    watch_network();
    const bool online =
        m_monitor == nullptr || g_network_monitor_get_network_available(m_monitor) != FALSE;
    m_form_uri.clear();
    show(classify_failure(facts_of(*error), online), failed,
         error->message != nullptr ? error->message : "", form);
    return true;
}

bool LoadGuard::on_tls_failed(const char* uri) {
    stop_watchdog();
    m_timed_out = false;
    const std::string failed = uri != nullptr ? uri : "";
    const bool form = !m_form_uri.empty() && failed == m_form_uri;
    m_form_uri.clear();
    show(Kind::certificate, failed, "certificate not trusted", form);
    return true;
}

void LoadGuard::on_load_started() {
    m_timed_out = false;
    start_watchdog();
    on_progress();
}

void LoadGuard::on_redirected() {
    on_progress();
}

void LoadGuard::on_committed() {
    if (m_view == nullptr) {
        return;
    }
    stop_watchdog();
    m_form_uri.clear();
    WebKitWebResource* main = webkit_web_view_get_main_resource(m_view);
    WebKitURIResponse* response =
        main != nullptr ? webkit_web_resource_get_response(main) : nullptr;
    const guint status = response != nullptr ? webkit_uri_response_get_status_code(response) : 0;
    if (is_empty_error_answer(status, declared_length(response))) {
        const char* uri = webkit_web_view_get_uri(m_view);
        show(Kind::server_error, uri != nullptr ? uri : "",
             "status " + std::to_string(status) + " with an empty answer");
    } else {
        m_retry_in_flight = false;
        hide();
    }
    on_progress();
}

void LoadGuard::on_finished() {
    stop_watchdog();
    on_progress();
}

void LoadGuard::on_progress() {
    if (m_view == nullptr) {
        return;
    }
    const bool loading = webkit_web_view_is_loading(m_view) != FALSE;
    if (loading) {
        gtk_progress_bar_set_fraction(
            m_progress, std::max(0.05, webkit_web_view_get_estimated_load_progress(m_view)));
        gtk_widget_show(GTK_WIDGET(m_progress));
    } else {
        gtk_widget_hide(GTK_WIDGET(m_progress));
    }
}

void LoadGuard::start_watchdog() {
    stop_watchdog();
    m_watchdog_source = g_timeout_add_seconds(no_answer_seconds, on_watchdog, this);
}

void LoadGuard::stop_watchdog() {
    g_clear_handle_id(&m_watchdog_source, g_source_remove);
}

gboolean LoadGuard::on_watchdog(gpointer self) noexcept {
    auto* guard = static_cast<LoadGuard*>(self);
    guard->m_watchdog_source = 0;
    guarded("a load handler", [&] {
        if (guard->m_view != nullptr && webkit_web_view_is_loading(guard->m_view)) {
            // Stopping reports the load as cancelled; the flag makes that a time-out.
            guard->m_timed_out = true;
            webkit_web_view_stop_loading(guard->m_view);
        }
    });
    return G_SOURCE_REMOVE;
}

void LoadGuard::on_web_process_ended(WebKitWebProcessTerminationReason reason) {
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory"
                                                                           : "was ended";
    log::warn(log_target, std::string("The page's web process ") + why);
    stop_watchdog();
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API && m_view != nullptr) {
        // Ended on purpose, for the user's reload of a hung page: no crash to count or show.
        if (m_showing) {
            retry_now();
        } else {
            webkit_web_view_reload(m_view);
        }
        return;
    }
    const char* current = m_view != nullptr ? webkit_web_view_get_uri(m_view) : nullptr;
    const std::string uri = current != nullptr ? current : m_failed_uri;
    // A page that brings its process down at once would otherwise reload for ever: the
    // second time in a row, our page says so and waits for the user.
    const gint64 now = g_get_monotonic_time();
    const bool again = m_last_crash_us != 0 && now - m_last_crash_us < crash_again_window_us;
    m_last_crash_us = now;
    if (again || m_view == nullptr) {
        show(Kind::process_gone, uri, why);
        return;
    }
    if (m_showing) {
        retry_now();
    } else {
        webkit_web_view_reload(m_view);
    }
}

}  // namespace korvalun::shell
