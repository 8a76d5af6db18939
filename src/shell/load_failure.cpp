#include <gdk/gdkx.h>

#include <algorithm>
#include <string>

#include "shell/guarded.h"
#include "shell/page_chrome.h"
#include "support/log.h"

namespace korvalun::shell {
namespace {

constexpr std::string_view log_target = "app_lib";
// A main-frame load that has had no answer for this long is stopped and shown as a time-out.
constexpr guint no_answer_seconds = 30;
// A second end of the web process this soon after the first counts as "in a row": the
// reloaded page brought it down again, and reloading once more would only loop.
constexpr gint64 crash_again_window_us = gint64{30} * G_USEC_PER_SEC;

using Kind = LoadGuard::Kind;

struct Wording {
    const char* heading;  // with %s for the host where it says one
    const char* body;
    bool network;  // KorvaLUN tries again by itself on a timer
};

// Plain words, for people on festival and outreach networks: what happened, to which host,
// and what they can do about it.
Wording wording(Kind kind) {
    switch (kind) {
        case Kind::offline:
            return {"No network connection",
                    "KorvaLUN could not reach %s because this computer is not connected to a "
                    "network. Check the Wi-Fi or the network cable.",
                    true};
        case Kind::name_not_found:
            return {"Cannot find %s",
                    "The address %s could not be looked up. The network may be down, or it may "
                    "want you to sign in first, as many public and venue networks do: open a "
                    "web browser to sign in.",
                    true};
        case Kind::refused:
            return {"%s is not answering",
                    "The server %s refused the connection. It may be down or restarting. Your "
                    "data on this computer is safe.",
                    true};
        case Kind::reset:
            return {"The connection to %s was lost",
                    "The connection to %s broke off before the page arrived. The network may be "
                    "unstable.",
                    true};
        case Kind::proxy:
            return {"The proxy server is not working",
                    "KorvaLUN could not reach %s through the proxy server set on this computer. "
                    "Check the proxy settings, or ask whoever runs this network.",
                    true};
        case Kind::timed_out:
            return {"%s is taking too long",
                    "The server %s did not answer within 30 seconds. It may be very busy, or "
                    "the network may be very slow.",
                    true};
        case Kind::server_error:
            return {"%s is having a problem",
                    "The server %s answered with an error and no page. This is usually brief.",
                    true};
        case Kind::unreadable:
            return {"The answer from %s could not be read",
                    "What %s sent back was not a page KorvaLUN could show. The server or "
                    "something on the network between may be faulty.",
                    true};
        case Kind::certificate:
            return {"The connection to %s is not secure",
                    "The certificate that %s presented could not be verified, so KorvaLUN did "
                    "not open the page. This happens when the computer's date and time are "
                    "wrong, or when the network you are on (a venue, hotel or workplace Wi-Fi) "
                    "intercepts secure connections. Check the clock, try another network, then "
                    "press Try again.",
                    false};
        case Kind::process_gone:
            return {"The page stopped working",
                    "The page from %s stopped unexpectedly twice in a row. Press Try again to "
                    "load it once more.",
                    false};
        case Kind::other:
            break;
    }
    return {"The page could not be loaded",
            "KorvaLUN could not load the page from %s. Check the network connection.", true};
}

std::string fill(const char* text, const std::string& host) {
    std::string out(text);
    if (const auto at = out.find("%s"); at != std::string::npos) {
        out.replace(at, 2, host);
    }
    return out;
}

Kind classify(const GError& error, bool network_available) {
    if (!network_available) {
        return Kind::offline;
    }
    if (error.domain == G_RESOLVER_ERROR) {
        return Kind::name_not_found;
    }
    if (error.domain == G_TLS_ERROR) {
        return Kind::certificate;
    }
    if (error.domain == G_IO_ERROR) {
        switch (error.code) {
            case G_IO_ERROR_CONNECTION_REFUSED:
                return Kind::refused;
            case G_IO_ERROR_NETWORK_UNREACHABLE:
            case G_IO_ERROR_HOST_UNREACHABLE:
                return Kind::offline;
            case G_IO_ERROR_TIMED_OUT:
                return Kind::timed_out;
            case G_IO_ERROR_CONNECTION_CLOSED:
            case G_IO_ERROR_PARTIAL_INPUT:
                return Kind::reset;
            case G_IO_ERROR_PROXY_FAILED:
            case G_IO_ERROR_PROXY_AUTH_FAILED:
            case G_IO_ERROR_PROXY_NEED_AUTH:
            case G_IO_ERROR_PROXY_NOT_ALLOWED:
                return Kind::proxy;
            case G_IO_ERROR_INVALID_DATA:
                return Kind::unreadable;
            default:
                return Kind::other;
        }
    }
    const char* domain = g_quark_to_string(error.domain);
    // libsoup's own errors are about what came back: a broken or unparsable answer.
    if (domain != nullptr && g_str_has_prefix(domain, "soup")) {
        return Kind::unreadable;
    }
    return Kind::other;
}

// Loads that ended because we or the user chose so: not failures to show.
bool is_deliberate(const GError& error) {
    return g_error_matches(&error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
           g_error_matches(&error, WEBKIT_POLICY_ERROR,
                           WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
           g_error_matches(&error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

std::string host_of(const std::string& uri, const url::Url& home) {
    auto parsed = url::Url::parse(uri);
    if (parsed && !parsed->hostname().empty()) {
        return parsed->host();
    }
    return home.host();
}

// True only when the answer declares that it has no body (Content-Length: 0). An error page
// sent without a length may well have words of the server's own in it, which we keep.
bool says_empty(WebKitURIResponse* response) {
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    return headers != nullptr &&
           soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
           soup_message_headers_get_content_length(headers) == 0;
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

gboolean load_failed_cb(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/, gchar* uri,
                        GError* error, gpointer self) noexcept {
    bool handled = false;
    guarded("a load handler",
            [&] { handled = static_cast<LoadGuard*>(self)->on_load_failed(uri, error); });
    return handled ? TRUE : FALSE;
}

gboolean tls_failed_cb(WebKitWebView* /*view*/, gchar* uri, GTlsCertificate* /*cert*/,
                       GTlsCertificateFlags /*errors*/, gpointer self) noexcept {
    guarded("a load handler", [&] { static_cast<LoadGuard*>(self)->on_tls_failed(uri); });
    return TRUE;  // never the engine's own handling: there is no way past a bad certificate
}

void load_changed_cb(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer self) noexcept {
    guarded("a load handler", [&] { static_cast<LoadGuard*>(self)->on_load_changed(event); });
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

void progress_cb(GObject* /*view*/, GParamSpec* /*pspec*/, gpointer self) noexcept {
    guarded("a load handler", [&] { static_cast<LoadGuard*>(self)->on_progress(); });
}

void network_cb(GNetworkMonitor* /*monitor*/, gboolean available, gpointer self) noexcept {
    guarded("a load handler",
            [&] { static_cast<LoadGuard*>(self)->on_network_changed(available != FALSE); });
}

void try_again_cb(GtkButton* /*button*/, gpointer self) noexcept {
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
    g_signal_connect_after(progress, "realize", G_CALLBACK(give_own_window), nullptr);

    g_signal_connect(m_view, "load-failed", G_CALLBACK(load_failed_cb), this);
    g_signal_connect(m_view, "load-failed-with-tls-errors", G_CALLBACK(tls_failed_cb), this);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(load_changed_cb), this);
    g_signal_connect(m_view, "notify::estimated-load-progress", G_CALLBACK(progress_cb), this);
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
    GtkWidget* button = gtk_button_new_with_mnemonic("_Try again");
    gtk_widget_set_halign(button, GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(column), button, FALSE, FALSE, 8);
    gtk_container_add(GTK_CONTAINER(page), column);
    gtk_widget_set_no_show_all(page, TRUE);
    gtk_widget_show_all(column);
    gtk_overlay_add_overlay(m_overlay, page);
    // Under the progress line, which shows the tries over it.
    gtk_overlay_reorder_overlay(m_overlay, page, 0);
    g_signal_connect(button, "clicked", G_CALLBACK(try_again_cb), this);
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
        g_signal_connect(m_monitor, "network-changed", G_CALLBACK(network_cb), this);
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
    auto parsed = url::Url::parse(uri);
    return parsed && url::origin_of(*parsed) == url::origin_of(m_home);
}

void LoadGuard::show(Kind kind, const std::string& uri, const std::string& detail) {
    m_kind = kind;
    m_failed_uri = uri;
    m_retry_in_flight = false;
    const Wording words = wording(kind);
    build_page();
    watch_network();
    const std::string host = host_of(uri, m_home);
    std::string body = fill(words.body, host);
    if (words.network && may_retry(uri)) {
        body +=
            "\n\nKorvaLUN will try again by itself as soon as the network is back, or "
            "you can try again now.";
    }
    gtk_label_set_text(m_heading, fill(words.heading, host).c_str());
    gtk_label_set_text(m_body, body.c_str());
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
    if (words.network) {
        schedule_retry();
    }
}

void LoadGuard::hide() {
    cancel_retry();
    m_pause.reset();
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
    m_retry_source = g_timeout_add_seconds(seconds, on_retry_timer, this);
}

void LoadGuard::cancel_retry() {
    g_clear_handle_id(&m_retry_source, g_source_remove);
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
    if (m_retry_in_flight && webkit_web_view_is_loading(m_view)) {
        return;  // the last try is still under way
    }
    m_retry_in_flight = true;
    webkit_web_view_load_uri(m_view, m_failed_uri.c_str());
}

void LoadGuard::reload() {
    if (m_view == nullptr) {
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
    }
}

bool LoadGuard::on_load_failed(const char* uri, const GError* error) {
    stop_watchdog();
    const std::string failed = uri != nullptr ? uri : "";
    if (m_timed_out) {
        m_timed_out = false;
        show(Kind::timed_out, failed, "no answer for 30 s");
        return true;
    }
    if (error == nullptr) {
        show(Kind::other, failed);
        return true;
    }
    if (is_deliberate(*error)) {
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
    show(classify(*error, online), failed, error->message != nullptr ? error->message : "");
    return true;
}

bool LoadGuard::on_tls_failed(const char* uri) {
    stop_watchdog();
    m_timed_out = false;
    show(Kind::certificate, uri != nullptr ? uri : "", "certificate not trusted");
    return true;
}

void LoadGuard::on_load_changed(WebKitLoadEvent event) {
    if (m_view == nullptr) {
        return;
    }
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            m_timed_out = false;
            start_watchdog();
            break;
        case WEBKIT_LOAD_REDIRECTED:
            break;
        case WEBKIT_LOAD_COMMITTED: {
            stop_watchdog();
            // An error status with nothing in it would leave a blank window: that is a
            // failure of the server, shown and tried again like one.
            WebKitWebResource* main = webkit_web_view_get_main_resource(m_view);
            WebKitURIResponse* response =
                main != nullptr ? webkit_web_resource_get_response(main) : nullptr;
            const guint status =
                response != nullptr ? webkit_uri_response_get_status_code(response) : 0;
            if (status >= 400 && says_empty(response)) {
                const char* uri = webkit_web_view_get_uri(m_view);
                show(Kind::server_error, uri != nullptr ? uri : "",
                     "status " + std::to_string(status) + " with an empty answer");
            } else {
                m_retry_in_flight = false;
                hide();
            }
            break;
        }
        case WEBKIT_LOAD_FINISHED:
            stop_watchdog();
            break;
    }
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

void LoadGuard::web_process_gone(WebKitWebProcessTerminationReason reason) {
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory"
                                                                           : "was ended";
    log::warn(log_target, std::string("The page's web process ") + why);
    stop_watchdog();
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
