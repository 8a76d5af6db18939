#include <cstring>

#include "shell/core/guarded.h"
#include "shell/platform/bench_switches.h"
#include "shell/platform/title_bar_probe.h"
#include "shell/platform/window_icons.h"
#include "shell/stdapi/page_api.h"
#include "shell/window/shell_window.h"
#include "support/log.h"

namespace korvalun::shell {

namespace {

constexpr std::string_view log_target = "app_lib";

void on_title(GObject* /*view*/, GParamSpec* /*pspec*/, gpointer self) noexcept {
    guarded("a window handler", [&] { static_cast<ShellWindow*>(self)->handle_title_changed(); });
}

gboolean on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer self) noexcept {
    bool handled = true;
    try {
        handled = static_cast<ShellWindow*>(self)->handle_policy(decision, type);
    } catch (...) {
        // When in doubt, go nowhere.
        webkit_policy_decision_ignore(decision);
    }
    return handled ? TRUE : FALSE;
}

GtkWidget* on_create(WebKitWebView* /*view*/, WebKitNavigationAction* action,
                     gpointer self) noexcept {
    guarded("a window handler", [&] { static_cast<ShellWindow*>(self)->handle_create(action); });
    return nullptr;  // never a second window
}

void on_terminated(WebKitWebView* /*view*/, WebKitWebProcessTerminationReason reason,
                   gpointer self) noexcept {
    guarded("a window handler",
            [&] { static_cast<ShellWindow*>(self)->handle_web_process_terminated(reason); });
}

void on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer self) noexcept {
    guarded("a window handler",
            [&] { static_cast<ShellWindow*>(self)->handle_load_changed(event); });
}

gboolean on_load_failed(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/, gchar* uri,
                        GError* error, gpointer self) noexcept {
    bool handled = false;
    guarded("a load handler",
            [&] { handled = static_cast<ShellWindow*>(self)->handle_load_failed(uri, error); });
    return handled ? TRUE : FALSE;
}

gboolean on_tls_failed(WebKitWebView* /*view*/, gchar* uri, GTlsCertificate* /*cert*/,
                       GTlsCertificateFlags /*errors*/, gpointer self) noexcept {
    guarded("a load handler",
            [&] { (void)static_cast<ShellWindow*>(self)->handle_tls_failed(uri); });
    return TRUE;  // never the engine's own handling: there is no way past a bad certificate
}

void on_responsive(GObject* /*view*/, GParamSpec* /*pspec*/, gpointer self) noexcept {
    guarded("a window handler",
            [&] { static_cast<ShellWindow*>(self)->handle_responsiveness_changed(); });
}

gboolean on_enter_fullscreen(WebKitWebView* /*view*/, gpointer self) noexcept {
    bool refused = true;  // when in doubt, the screen stays the user's
    guarded("a full-screen handler",
            [&] { refused = static_cast<ShellWindow*>(self)->handle_enter_fullscreen(); });
    return refused ? TRUE : FALSE;
}

gboolean on_leave_fullscreen(WebKitWebView* /*view*/, gpointer self) noexcept {
    guarded("a full-screen handler",
            [&] { static_cast<ShellWindow*>(self)->handle_leave_fullscreen(); });
    return FALSE;  // the engine takes the window out of full screen
}

// The webview moves into an overlay at the very place it had in the box, so that the failure
// page, the progress line and the download bar can lie over it.
GtkOverlay* put_in_overlay(GtkBox* box, WebKitWebView* view) {
    GtkWidget* web = GTK_WIDGET(view);
    gint position = 0;
    GtkPackType pack = GTK_PACK_END;
    gboolean expand = TRUE;
    gboolean fill = TRUE;
    guint padding = 0;
    gtk_container_child_get(GTK_CONTAINER(box), web, "position", &position, "pack-type", &pack,
                            "expand", &expand, "fill", &fill, "padding", &padding, nullptr);
    GtkWidget* overlay = gtk_overlay_new();
    g_object_ref(web);
    gtk_container_remove(GTK_CONTAINER(box), web);
    gtk_container_add(GTK_CONTAINER(overlay), web);
    g_object_unref(web);
    gtk_box_pack_start(box, overlay, expand, fill, padding);
    gtk_container_child_set(GTK_CONTAINER(box), overlay, "pack-type", pack, "position", position,
                            nullptr);
    return GTK_OVERLAY(overlay);
}

// Whether the request carries something to the server (a form) rather than only asks for a
// page: loading its address again by itself would send it twice, or lose it.
bool sends_form(WebKitURIRequest* request) {
    const char* method = request != nullptr ? webkit_uri_request_get_http_method(request) : nullptr;
    return method != nullptr && g_ascii_strcasecmp(method, "GET") != 0 &&
           g_ascii_strcasecmp(method, "HEAD") != 0;
}

// Whether the navigation would send a form again rather than for the first time. The engine
// says so for a reload or a step back or forward to a form's page; but the window's own reload
// after the page's process ended comes as "other" with the form in it, and would otherwise
// record the same entry a second time without a word.
bool sends_form_again(WebKitNavigationAction* action, WebKitURIRequest* request) {
    switch (webkit_navigation_action_get_navigation_type(action)) {
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
            return true;
        case WEBKIT_NAVIGATION_TYPE_OTHER:
            // A redirect carries on the one sending of a form that was just submitted.
            return webkit_navigation_action_is_redirect(action) == FALSE && sends_form(request);
        default:
            return false;
    }
}

gboolean on_script_message(WebKitUserContentManager* /*manager*/, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer self) noexcept {
    static_cast<ShellWindow*>(self)->handle_script_message(value, reply);
    return TRUE;
}

void on_destroy(GtkWidget* /*widget*/, gpointer self) noexcept {
    guarded("a window handler", [&] { static_cast<ShellWindow*>(self)->handle_destroyed(); });
}

}  // namespace

ShellWindow::ShellWindow(ShellApplication& app, WindowBuilder builder)
    : m_app(app),
      m_entry(std::move(builder.m_entry)),
      m_scripts(std::move(builder.m_scripts)),
      m_on_title(std::move(builder.m_on_title)),
      m_on_navigation(std::move(builder.m_on_navigation)),
      m_on_new_window(std::move(builder.m_on_new_window)),
      m_icon(std::move(builder.m_icon)) {}

ShellWindow::~ShellWindow() {
    release();
}

void ShellWindow::release() {
    // No call of the page is routed to a window that is going, also one whose decode ends
    // later; the page's state lets go of the widgets and the input record first.
    m_calls.reset();
    stdapi::detach(m_page);
    m_about.reset();
    if (m_window != nullptr || m_webview != nullptr) {
        remove_actions();
    }
    m_components.release();
    if (m_webview != nullptr) {
        g_signal_handlers_disconnect_by_data(m_webview, this);
    }
    if (m_content) {
        g_signal_handlers_disconnect_by_data(m_content.get(), this);
    }
    if (m_window != nullptr) {
        g_signal_handlers_disconnect_by_data(m_window, this);
    }
    m_webview = nullptr;
    m_window = nullptr;
    m_vbox = nullptr;
    m_webview_ref.reset();
}

Result<void> ShellWindow::create() {
    if (!m_entry.parsed_url) {
        return fail("window \"" + m_entry.label + "\" has no start address the shell can load");
    }
    if (auto s = configure_session(); !s) {
        return s;
    }
    m_window = GTK_WINDOW(gtk_application_window_new(m_app.gtk_app()));
    if (m_window == nullptr) {
        return fail("could not create the window");
    }
    if (m_icon) {
        TRY(set_icon(*m_icon));
        m_icon.reset();
    }
    // The components of the window itself, which outlive its page: the first before the
    // window's first size is set, which it decides; then "forget this device", which puts a
    // fresh page in place of the old one. Those of the page follow them (make_page).
    m_components.make(m_memory, m_window, state_path(window_state_file_name));
    make_forget_device();
    m_window_components = m_components.size();
    apply_entry();
    TRY(make_page());
    install_actions();
    resume_kept_lock();
    g_signal_connect(m_window, "destroy", G_CALLBACK(on_destroy), this);

    webkit_web_view_load_uri(m_webview, m_entry.parsed_url->href().c_str());
    // The page has the keyboard from the start, as it had when it was the window's only
    // widget: the menu button in the header bar must not take what the user types.
    gtk_widget_grab_focus(GTK_WIDGET(m_webview));
    if (m_entry.visible) {
        gtk_widget_show_all(GTK_WIDGET(m_window));
    } else {
        gtk_widget_show_all(GTK_WIDGET(m_vbox));
    }
    return {};
}

Result<void> ShellWindow::make_page() {
    m_content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    if (webkit_user_content_manager_register_script_message_handler_with_reply(
            m_content.get(), bridge_handler_name, nullptr) == FALSE) {
        return fail("could not register the script bridge");
    }
    g_signal_connect(
        m_content.get(),
        (std::string("script-message-with-reply-received::") + bridge_handler_name).c_str(),
        G_CALLBACK(on_script_message), this);
    if (!m_entry.scripts_disabled) {
        install_scripts();
    }

    g_autoptr(WebKitSettings) settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(
        settings,
        (m_app.context().config.developer_tools && m_entry.devtools.value_or(true)) ? TRUE : FALSE);
    webkit_settings_set_enable_javascript(settings, TRUE);
    // Every request for a new window must reach the new-window handler, which decides; the
    // engine's own pop-up blocker would drop some of them silently.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    if (m_entry.user_agent) {
        webkit_settings_set_user_agent(settings, m_entry.user_agent->c_str());
    }

    m_webview = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                             m_web_context.get(), "user-content-manager",
                                             m_content.get(), "settings", settings, nullptr));
    if (m_webview == nullptr) {
        return fail("could not create the webview");
    }
    m_vbox = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
    gtk_box_pack_end(m_vbox, GTK_WIDGET(m_webview), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_vbox));
    m_webview_ref = GObjectPtr<WebKitWebView>::ref(m_webview);
    make_components(put_in_overlay(m_vbox, m_webview));

    // The window's one connection to each of the engine's signals: what follows from them
    // is told to the components in their one order (m_components).
    g_signal_connect(m_webview, "notify::title", G_CALLBACK(on_title), this);
    g_signal_connect(m_webview, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(m_webview, "create", G_CALLBACK(on_create), this);
    g_signal_connect(m_webview, "web-process-terminated", G_CALLBACK(on_terminated), this);
    g_signal_connect(m_webview, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(m_webview, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(m_webview, "load-failed-with-tls-errors", G_CALLBACK(on_tls_failed), this);
    g_signal_connect(m_webview, "notify::is-web-process-responsive", G_CALLBACK(on_responsive),
                     this);
    g_signal_connect(m_webview, "enter-fullscreen", G_CALLBACK(on_enter_fullscreen), this);
    g_signal_connect(m_webview, "leave-fullscreen", G_CALLBACK(on_leave_fullscreen), this);
    return {};
}

void ShellWindow::make_components(GtkOverlay* overlay) {
    const url::Url& home = *m_entry.parsed_url;
    Components& c = m_components;
    // Before the record of the user's input: the mouse's back and forward buttons are the
    // window's own and never reach the page, so they are no press the page could be handling.
    c.make(m_side_buttons, m_webview);
    // The record of the user's input hears of the page first: a new document owes nothing to
    // the old one's presses. Then the bridge's page state (no call of the old document
    // reaches the new one), the failure page and progress line, the question before a form is
    // sent again, the not-responding bar and the network-process watch.
    UserInput& input = c.make(m_input, m_webview, m_lock_state).record();
    m_page.window_label = m_entry.label;
    m_page.webview_label = m_entry.label;
    m_page.window = m_window;
    m_page.vbox = m_vbox;
    m_page.webview = m_webview;
    m_page.input = &input;
    m_page.directory = &m_app;
    c.make(m_page_reset, m_page, *m_calls);
    c.make(m_load, m_webview, overlay, home);
    c.make(m_resubmit, m_window, m_lock_state);
    c.make(m_hang, m_webview, overlay);
    c.make(m_network, [this] {
        // What the program told the ended process (a certificate it trusts) has to be told to
        // the new one, which the reload starts.
        (void)trust_test_certificate();
        if (m_webview != nullptr) {
            webkit_web_view_reload(m_webview);
        }
    });
    c.make(m_disk, m_vbox, m_data_dir);
    c.make(m_dialog_gate, m_window, m_webview, input, m_lock_state);
    c.make(m_context_menu, m_webview);
    if (!switched_off("downloads")) {
        c.make(m_downloads, m_webview, overlay, input, home);
    }
    c.make(m_close_guard, m_window, m_webview, m_lock_state);
    m_close_guard->ask_while(
        CloseGuard::Question{[this] { return m_downloads && m_downloads->busy(); },
                             [this] {
                                 if (m_downloads) {
                                     m_downloads->stop_all();
                                 }
                             }});
    c.make(m_find_bar, m_window, m_vbox, m_webview);
    c.make(m_permissions, m_app.gtk_app(), m_window, m_webview, m_web_context.get(),
           m_keeps_nothing ? std::nullopt : m_data_dir, home, m_lock_state);
    c.make(m_http_auth, m_window, m_webview, home, m_lock_state);
    if (!switched_off("notifications")) {
        c.make(m_notifications, m_app.gtk_app(), m_window, m_webview);
    }
    // An Escape that closes the find bar or leaves the page's full screen is taken before the
    // quick hide hears the window's keys: both are made before it.
    c.make(m_full_screen, m_window, m_webview, overlay, input, home);
    c.make(m_quick_hide, m_window, m_webview, [this] {
        if (m_lock) {
            m_lock->lock("as the window hides");
        }
    });
    // Tells once how to bring the window back after keys hid it.
    c.make(m_hidden_hint, m_app.gtk_app(), m_window, state_path(hidden_hint_file_name));
    c.make(m_zoom, m_webview, state_path(zoom_file_name), url::origin_of(home).serialize());
    c.make(m_page_keys, m_window, m_webview);
    // Files dropped from outside: the page gets them, never their paths.
    if (!switched_off("drops")) {
        c.make(m_file_drop, m_webview, overlay, m_lock_state);
    }
    if (!switched_off("spelling")) {
        c.make(m_spelling, m_webview, m_web_context.get());
    }
    // What the cover cannot hide: the page's objects on the accessibility bus.
    c.make(m_out_of_reach, m_webview, m_content.get());
    if (!switched_off("lock")) {
        make_lock(m_app.gtk_app());
    }
    // After the lock, whose cover takes the page's place: the header bar stands above the
    // cover, where no page draws, and holds the lock's password field. The menu button
    // stands in it too, covering nothing of the page.
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(m_window));
    HeaderBar& header = c.make(m_header_bar, m_window, content,
                               desktop_title_bar(gtk_widget_get_display(GTK_WIDGET(m_window))));
    if (m_lock) {
        header.hold_unlock(m_lock->unlock_field());
    }
    if (!switched_off("menu")) {
        c.make(m_menu, header.bar(), m_webview, menu_entries());
    }
    c.make(m_shortcuts, m_window, shortcut_entries());
    make_public_session(overlay);
    if (!m_notifications) {
        return;
    }
    // While nobody should see the window, a notification says nothing of what it is about.
    m_notifications->set_discreet([this] {
        return m_window != nullptr &&
               (gtk_widget_get_visible(GTK_WIDGET(m_window)) == FALSE || m_lock_state.locked() ||
                (m_preferences && m_preferences->notification_text_hidden()));
    });
}

void ShellWindow::present() const {
    if (m_window != nullptr) {
        gtk_window_present(m_window);
    }
}

Result<void> ShellWindow::set_title(const std::string& title) {
    if (m_window == nullptr) {
        return fail("the window is gone");
    }
    gtk_window_set_title(m_window, title.c_str());
    return {};
}

Result<void> ShellWindow::set_icon(const Icon& icon) {
    if (m_window == nullptr) {
        return fail("the window is gone");
    }
    if (icon.width <= 0 || icon.height <= 0 || icon.width > 1024 || icon.height > 1024 ||
        icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
        return fail("not a valid icon: expected " + std::to_string(icon.width) + "x" +
                    std::to_string(icon.height) + " RGBA pixels");
    }
    g_autoptr(GBytes) bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new_from_bytes(
        bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
    if (pixbuf == nullptr) {
        return fail("not a valid icon");
    }
    set_window_icons(m_window, pixbuf, m_app.context().icon_sizes);
    return {};
}

Result<url::Url> ShellWindow::webview_url() const {
    if (m_webview == nullptr) {
        return fail("the webview is gone");
    }
    const char* uri = webkit_web_view_get_uri(m_webview);
    if (uri == nullptr || *uri == '\0') {
        return fail("the webview has no address yet");
    }
    if (!m_url || m_url_text != uri) {
        auto parsed = TRY(url::Url::parse(uri));
        m_url_text = uri;
        m_url = std::move(parsed);
    }
    return *m_url;
}

void ShellWindow::handle_title_changed() {
    if (m_on_title) {
        const char* title = m_webview != nullptr ? webkit_web_view_get_title(m_webview) : nullptr;
        m_on_title(*this, title != nullptr ? title : "");
    }
}

bool ShellWindow::handle_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        return m_components.first([&](WindowHooks& c) { return c.decide_response(response); });
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return false;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request =
        action != nullptr ? webkit_navigation_action_get_request(action) : nullptr;
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    auto target = url::Url::parse(uri != nullptr ? uri : "");
    if (!target) {
        // An address that does not parse goes nowhere and reaches no handler.
        webkit_policy_decision_ignore(decision);
        return true;
    }
    NavigationStep step{decision, action, uri, *target};
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        m_components.first([&](WindowHooks& c) { return c.decide_navigation(step); })) {
        return true;
    }
    step.initiator = m_input ? m_input->initiator_of(action) : Initiator::page;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        const NewWindowAnswer answer =
            m_on_new_window ? m_on_new_window(*target, WindowFeatures{}, step.initiator)
                            : NewWindowAnswer::deny;
        if (answer != NewWindowAnswer::deny) {
            log::warn(log_target, "only one window is supported; the request was denied");
        }
        webkit_policy_decision_ignore(decision);
        return true;
    }
    if (!m_on_navigation || !m_on_navigation(*target, step.initiator)) {
        webkit_policy_decision_ignore(decision);
        return true;
    }
    step.sends_form = sends_form(request);
    step.sends_form_again = sends_form_again(action, request);
    // The navigation goes ahead unless a component holds it to ask first.
    if (!m_components.first([&](WindowHooks& c) { return c.on_navigation_allowed(step); })) {
        webkit_policy_decision_use(decision);
    }
    return true;
}

void ShellWindow::handle_create(WebKitNavigationAction* action) {
    WebKitURIRequest* request =
        action != nullptr ? webkit_navigation_action_get_request(action) : nullptr;
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    // window.open() without an address asks for the empty page.
    auto target = url::Url::parse(uri != nullptr && *uri != '\0' ? uri : "about:blank");
    if (!target || !m_on_new_window) {
        return;
    }
    const Initiator initiator = m_input ? m_input->initiator_of(action) : Initiator::page;
    if (m_on_new_window(*target, WindowFeatures{}, initiator) != NewWindowAnswer::deny) {
        log::warn(log_target, "only one window is supported; the request was denied");
    }
}

void PageStateReset::on_committed() {
    m_calls.new_document();
    stdapi::reset(m_page);
}

void ShellWindow::handle_web_process_terminated(WebKitWebProcessTerminationReason reason) {
    if (m_forget && m_forget->forgetting()) {
        return;  // ended on purpose; the start page follows once everything is gone
    }
    m_components.tell([&](WindowHooks& o) { o.on_web_process_ended(reason); });
}

void ShellWindow::handle_load_changed(WebKitLoadEvent event) {
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            m_components.tell([](WindowHooks& o) { o.on_load_started(); });
            break;
        case WEBKIT_LOAD_REDIRECTED:
            m_components.tell([](WindowHooks& o) { o.on_redirected(); });
            break;
        case WEBKIT_LOAD_COMMITTED:
            // A new document: decided here, and only here.
            m_components.tell([](WindowHooks& o) { o.on_committed(); });
            break;
        case WEBKIT_LOAD_FINISHED:
            m_components.tell([](WindowHooks& o) { o.on_finished(); });
            break;
    }
}

bool ShellWindow::handle_load_failed(const char* uri, const GError* error) {
    bool shown = false;
    m_components.tell([&](WindowHooks& o) { shown = o.on_failed(uri, error) || shown; });
    return shown;
}

bool ShellWindow::handle_tls_failed(const char* uri) {
    bool shown = false;
    m_components.tell([&](WindowHooks& o) { shown = o.on_tls_failed(uri) || shown; });
    return shown;
}

void ShellWindow::handle_responsiveness_changed() {
    if (m_webview == nullptr) {
        return;
    }
    const bool responsive = webkit_web_view_get_is_web_process_responsive(m_webview) != FALSE;
    m_components.tell([&](WindowHooks& o) { o.on_responsiveness_changed(responsive); });
}

bool ShellWindow::handle_enter_fullscreen() {
    return m_full_screen == nullptr || m_full_screen->on_enter_request();
}

void ShellWindow::handle_leave_fullscreen() {
    if (m_full_screen) {
        m_full_screen->on_left();
    }
}

void ShellWindow::handle_script_message(JSCValue* value, WebKitScriptMessageReply* reply) noexcept {
    if (!m_calls) {
        return;  // the window has been released: no call is routed to it
    }
    shell::handle_script_message(
        m_app, CallOrigin{m_app, m_app.context(), *this, m_entry.label, m_page, *m_calls}, value,
        reply);
}

void ShellWindow::handle_destroyed() {
    // Queued before the process ends, which waits for what is queued.
    if (m_memory) {
        m_memory->save();
    }
    release();
}

}  // namespace korvalun::shell
