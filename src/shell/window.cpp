/*
 * Builds an application window around a webview and decides where its page may go. create() sets
 * up the session, the script bridge, the webview and the window in that order, connects the
 * handlers and only then starts the load. The free functions at the top are the signal callbacks:
 * each gets the ShellWindow as its data and forwards to a handle_ method. Navigations run through
 * handle_policy, which asks who started them and then the callbacks taken from the builder. When
 * GTK destroys the window, handle_destroyed clears the widget pointers, and the methods that use
 * them test for null.
 */
#include <cstring>

#include "shell/fit.h"
#include "shell/guarded.h"
#include "shell/internal.h"
#include "shell/network_process.h"
#include "shell/page_api.h"
#include "shell/page_chrome.h"
#include "shell/privacy.h"
#include "shell/user_input.h"
#include "support/log.h"

namespace korvalun::shell {

namespace {

constexpr std::string_view log_target = "app_lib";

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    // The search goes on after the inserted text, so a replacement that contains `from` is not
    // replaced again: "a" to "aa" turns "ba" into "baa" and stops. `from` must not be empty, since
    // an empty text matches at every position and the loop would not end.
    for (std::size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

// The callbacks are called from C code and are noexcept, so an exception that left one would end
// the program; the work therefore runs inside guarded.
void on_title(GObject* /*view*/, GParamSpec* /*pspec*/, gpointer self) noexcept {
    guarded("a window handler", [&] { static_cast<ShellWindow*>(self)->handle_title_changed(); });
}

gboolean on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer self) noexcept {
    // Stays true if handle_policy throws, since the assignment is then skipped. The signal thus
    // counts as handled, and the engine does not apply its default of letting the request proceed.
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
    // The request is reported to the new-window callback even though no view comes of it.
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

gboolean on_script_message(WebKitUserContentManager* /*manager*/, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer self) noexcept {
    static_cast<ShellWindow*>(self)->handle_script_message(value, reply);
    return TRUE;
}

void on_destroy(GtkWidget* /*widget*/, gpointer self) noexcept {
    guarded("a window handler", [&] { static_cast<ShellWindow*>(self)->handle_destroyed(); });
}

}  // namespace

// Only takes over the builder's parts; everything that can fail waits for create(), which can
// return an error. The application is kept by reference and has to outlive the window.
ShellWindow::ShellWindow(ShellApplication& app, WindowBuilder builder)
    : m_app(app),
      m_entry(std::move(builder.m_entry)),
      m_scripts(std::move(builder.m_scripts)),
      m_on_title(std::move(builder.m_on_title)),
      m_on_navigation(std::move(builder.m_on_navigation)),
      m_on_new_window(std::move(builder.m_on_new_window)) {}

// The handlers carry `this` as their data and must be cut before it goes. If the window was
// destroyed earlier, both widget pointers are already null and the content manager, to which this
// object holds its own reference, is what remains.
ShellWindow::~ShellWindow() {
    if (m_webview != nullptr) {
        g_signal_handlers_disconnect_by_data(m_webview, this);
    }
    if (m_content) {
        g_signal_handlers_disconnect_by_data(m_content.get(), this);
    }
    if (m_window != nullptr) {
        g_signal_handlers_disconnect_by_data(m_window, this);
    }
}

Result<void> ShellWindow::configure_session() {
    const Context& ctx = m_app.context();
    // A directory named in the entry takes precedence over the one derived from the application's
    // identifier. Failing to find one is not an error here: the engine's default location is used
    // instead.
    auto dir = m_entry.data_directory ? Result<std::string>(*m_entry.data_directory)
                                      : app_data_dir(ctx.config.identifier);
    // m_data_dir is filled in this branch alone, so it keeps its initial value for an incognito
    // window; create() later hands it to the permissions.
    if (dir && !m_entry.incognito) {
        prepare_private_storage(*dir, ctx.config.identifier);
        m_data_dir = *dir;
    }
    // Released at the end of this function; the web context holds its own reference to the
    // manager.
    g_autoptr(WebKitWebsiteDataManager) data = nullptr;
    if (m_entry.incognito) {
        data = webkit_website_data_manager_new_ephemeral();
    } else if (dir) {
        // Website data and caches both live in the application's data directory, which is
        // also what the storage report measures.
        data = webkit_website_data_manager_new("base-data-directory", dir->c_str(),
                                               "base-cache-directory", dir->c_str(), nullptr);
    }
    // Without a directory of our own the engine keeps its data where it would anyway.
    m_web_context = GObjectPtr<WebKitWebContext>::adopt(
        data != nullptr ? webkit_web_context_new_with_website_data_manager(data)
                        : webkit_web_context_new());
    WebKitWebContext* web = m_web_context.get();
    // The web process runs in its own sandbox: the hosted pages get no view of the user's
    // files beyond what the engine needs.
    webkit_web_context_set_sandbox_enabled(web, TRUE);
    // One application, not a browser: a mid-sized cache suits its pages.
    webkit_web_context_set_cache_model(web, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
    // The directories above do not make cookies last: the engine keeps them in memory unless it is
    // given a file. An incognito window skips this, so its cookies end with the session.
    if (dir && !m_entry.incognito) {
        const std::string cookies = *dir + "/" + std::string(cookie_file_name);
        webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(web),
                                                     cookies.c_str(),
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_TEXT);
    }
    // Needs the web context made above and must come before the first load, which would otherwise
    // fail on a certificate the system does not know.
    if (auto trusted = trust_test_certificate(); !trusted) {
        return trusted;
    }
    // Start resolving the hosted host while the window is still being built.
    if (m_entry.parsed_url && !m_entry.parsed_url->hostname().empty()) {
        webkit_web_context_prefetch_dns(web, m_entry.parsed_url->hostname().c_str());
    }
    return {};
}

// Run once while the session is set up and again from the callback that create() gives to
// watch_network_process, so it has to stay repeatable. With no certificate configured it succeeds
// without doing anything.
Result<void> ShellWindow::trust_test_certificate() {
    const std::string& pem = m_app.context().config.trusted_test_certificate_pem;
    if (!pem.empty() && m_entry.parsed_url) {
        g_autoptr(GError) error = nullptr;
        // The length -1 means that the text ends at its null character.
        g_autoptr(GTlsCertificate) cert = g_tls_certificate_new_from_pem(pem.c_str(), -1, &error);
        if (cert == nullptr) {
            return fail(std::string("the trusted test certificate is not valid: ") +
                        (error != nullptr ? error->message : "unknown error"));
        }
        // The exception covers this certificate on the start address's host, not other hosts.
        webkit_web_context_allow_tls_certificate_for_host(m_web_context.get(), cert,
                                                          m_entry.parsed_url->hostname().c_str());
    }
    return {};
}

void ShellWindow::install_scripts() {
    auto add = [this](const std::string& source) {
        // The script goes into the top frame and not into embedded ones, and runs at document
        // start, before the page's own scripts. The content manager keeps a reference, so the
        // local one may be released.
        g_autoptr(WebKitUserScript) script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(m_content.get(), script);
    };
    const Context& ctx = m_app.context();
    // Scripts run in the order they were added, so the global ones come first and the window's own
    // can build on them. The bridge key is filled in for the global scripts only; the window's
    // scripts are added unchanged.
    if (ctx.config.with_global_api) {
        for (const auto& source : ctx.global_scripts) {
            add(replace_all(source, bridge_key_placeholder, m_app.bridge_key()));
        }
    }
    for (const auto& source : m_scripts) {
        add(source);
    }
}

// Called before the window is shown: GTK remembers requests such as maximise, fullscreen or stick
// and applies them when the window appears.
void ShellWindow::apply_entry() {
    GtkWindow* w = m_window;
    gtk_window_set_title(w, m_entry.title.c_str());
    const Size first = fit_to_screen(m_entry.inner_size, m_entry.min_inner_size);
    // A default size counts for the first showing and, unlike a size request, lets the user make
    // the window smaller.
    gtk_window_set_default_size(w, first.width, first.height);
    GdkGeometry hints{};
    // The mask tells GTK which hint fields to read. With a minimum alone, the zero maximum is
    // ignored instead of shrinking the window to nothing.
    int mask = 0;
    if (m_entry.min_inner_size) {
        hints.min_width = m_entry.min_inner_size->width;
        hints.min_height = m_entry.min_inner_size->height;
        mask |= GDK_HINT_MIN_SIZE;
    }
    if (m_entry.max_inner_size) {
        hints.max_width = m_entry.max_inner_size->width;
        hints.max_height = m_entry.max_inner_size->height;
        mask |= GDK_HINT_MAX_SIZE;
    }
    if (mask != 0) {
        gtk_window_set_geometry_hints(w, nullptr, &hints, static_cast<GdkWindowHints>(mask));
    }
    // An explicit position wins over centring when the entry has both.
    if (m_entry.position) {
        gtk_window_move(w, m_entry.position->first, m_entry.position->second);
    } else if (m_entry.center) {
        gtk_window_set_position(w, GTK_WIN_POS_CENTER);
    }
    gtk_window_set_resizable(w, m_entry.resizable ? TRUE : FALSE);
    gtk_window_set_decorated(w, m_entry.decorations ? TRUE : FALSE);
    gtk_window_set_deletable(w, m_entry.closable ? TRUE : FALSE);
    gtk_window_set_keep_above(w, m_entry.always_on_top ? TRUE : FALSE);
    gtk_window_set_keep_below(w, m_entry.always_on_bottom ? TRUE : FALSE);
    gtk_window_set_skip_taskbar_hint(w, m_entry.skip_taskbar ? TRUE : FALSE);
    gtk_window_set_accept_focus(w, m_entry.focusable ? TRUE : FALSE);
    gtk_window_set_focus_on_map(w, m_entry.focus ? TRUE : FALSE);
    if (m_entry.visible_on_all_workspaces) {
        gtk_window_stick(w);
    }
    if (m_entry.maximized) {
        gtk_window_maximize(w);
    }
    if (m_entry.fullscreen) {
        gtk_window_fullscreen(w);
    }
}

Result<void> ShellWindow::create() {
    // Checked first because the chrome, the permissions and the load below dereference the
    // address.
    if (!m_entry.parsed_url) {
        return fail("window \"" + m_entry.label + "\" has no start address the shell can load");
    }
    // The webview takes its web context at construction and cannot change it afterwards, so the
    // session has to be ready first.
    if (auto s = configure_session(); !s) {
        return s;
    }
    m_content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    if (webkit_user_content_manager_register_script_message_handler_with_reply(
            m_content.get(), bridge_handler_name, nullptr) == FALSE) {
        return fail("could not register the script bridge");
    }
    // The signal's detail is the handler name, so messages to other handlers do not arrive here.
    // No page is loaded yet, hence no message can slip in between the registration and this
    // connection.
    g_signal_connect(
        m_content.get(),
        (std::string("script-message-with-reply-received::") + bridge_handler_name).c_str(),
        G_CALLBACK(on_script_message), this);
    // This withholds the injected scripts alone; JavaScript stays on and the bridge handler is
    // registered either way.
    if (!m_entry.scripts_disabled) {
        install_scripts();
    }

    g_autoptr(WebKitSettings) settings = webkit_settings_new();
    // Both must agree: an entry can switch the tools off for its window, but not on when the
    // configuration has them off. An entry that says nothing follows the configuration.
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

    // Built from properties because the context and the content manager can be set only at
    // construction and WebKit's shorthand constructors take one of them at a time.
    m_webview = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                             m_web_context.get(), "user-content-manager",
                                             m_content.get(), "settings", settings, nullptr));
    if (m_webview == nullptr) {
        return fail("could not create the webview");
    }

    m_window = GTK_WINDOW(gtk_application_window_new(m_app.gtk_app()));
    if (m_window == nullptr) {
        return fail("could not create the window");
    }
    m_vbox = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
    // Packed from the end, with all the spare room, so that a menu packed at the start of the box
    // sits above the webview.
    gtk_box_pack_end(m_vbox, GTK_WIDGET(m_webview), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_vbox));
    apply_entry();
    // Window and webview share one label, so a page can name either by the same text in its
    // commands.
    m_page.window_label = m_entry.label;
    m_page.webview_label = m_entry.label;
    m_page.window = m_window;
    m_page.vbox = m_vbox;
    stdapi::attach_page(m_page, m_window, m_webview);
    m_chrome = std::make_unique<PageChrome>(m_app.gtk_app(), m_window, m_vbox, m_webview,
                                            *m_entry.parsed_url);

    // Without this record initiator_of would put every navigation down to the page, so it has to
    // exist before the load begins.
    watch_user_input(m_webview);
    watch_network_process(m_webview, [this] { (void)trust_test_certificate(); });
    g_signal_connect(m_webview, "notify::title", G_CALLBACK(on_title), this);
    g_signal_connect(m_webview, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(m_webview, "create", G_CALLBACK(on_create), this);
    g_signal_connect(m_webview, "web-process-terminated", G_CALLBACK(on_terminated), this);
    g_signal_connect(m_webview, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(m_window, "destroy", G_CALLBACK(on_destroy), this);
    m_close_guard = std::make_unique<CloseGuard>(m_app.gtk_app(), m_window, m_webview);
    m_find_bar = std::make_unique<FindBar>(m_app.gtk_app(), m_window, m_vbox, m_webview);
    m_permissions =
        std::make_unique<Permissions>(m_app.gtk_app(), m_window, m_webview, m_web_context.get(),
                                      m_data_dir, m_entry.parsed_url->href());

    // Last on purpose: the policy handler must be connected by now, or the first navigation would
    // go past it.
    webkit_web_view_load_uri(m_webview, m_entry.parsed_url->href().c_str());
    if (m_entry.visible) {
        gtk_widget_show_all(GTK_WIDGET(m_window));
    } else {
        // The contents are marked visible while the window stays hidden, so showing the window
        // later, as present() does, brings up all of it.
        gtk_widget_show_all(GTK_WIDGET(m_vbox));
    }
    return {};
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
    // The limits are tested before the multiplication, which keeps it positive and at most 1024 *
    // 1024 * 4 = 4194304. A 32x32 icon needs exactly 4096 bytes.
    if (icon.width <= 0 || icon.height <= 0 || icon.width > 1024 || icon.height > 1024 ||
        icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
        return fail("not a valid icon: expected " + std::to_string(icon.width) + "x" +
                    std::to_string(icon.height) + " RGBA pixels");
    }
    // g_bytes_new copies the pixels, so the pixbuf does not depend on the caller's icon
    // afterwards. Rows are width * 4 bytes with no padding.
    g_autoptr(GBytes) bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new_from_bytes(
        bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
    if (pixbuf == nullptr) {
        return fail("not a valid icon");
    }
    gtk_window_set_icon(m_window, pixbuf);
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
    // The parsed address is kept with the text it came from and parsed again only when the engine
    // reports another text. TRY returns before either is replaced, so the two still belong
    // together after a failure.
    if (!m_url || m_url_text != uri) {
        auto parsed = TRY(url::Url::parse(uri));
        m_url_text = uri;
        m_url = std::move(parsed);
    }
    return *m_url;
}

void ShellWindow::handle_title_changed() {
    // The page's title does not reach the window by itself; that is left to the callback, which
    // gets an empty string when there is none.
    if (m_on_title) {
        const char* title = m_webview != nullptr ? webkit_web_view_get_title(m_webview) : nullptr;
        m_on_title(*this, title != nullptr ? title : "");
    }
}

// True means that the decision has been settled here, false that the engine applies its default.
bool ShellWindow::handle_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        return m_chrome && m_chrome->decide_response(decision);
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
    // Asked before initiator_of, so a data download does not use up the user's press through it.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && m_chrome &&
        m_chrome->is_data_download(*target, action)) {
        webkit_policy_decision_use(decision);  // becomes a download, never a page
        return true;
    }
    // Asked once and kept: counting a navigation as the user's uses up the press, so a second call
    // for the same action would answer `page`.
    const Initiator initiator = initiator_of(m_webview, action);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // The callback runs for what it does with the address; whatever it answers, no window
        // opens, and an answer other than deny merely adds a warning.
        const NewWindowAnswer answer = m_on_new_window
                                           ? m_on_new_window(*target, WindowFeatures{}, initiator)
                                           : NewWindowAnswer::deny;
        if (answer != NewWindowAnswer::deny) {
            log::warn(log_target, "only one window is supported; the request was denied");
        }
        webkit_policy_decision_ignore(decision);
        return true;
    }
    // Without a navigation callback every navigation is refused.
    if (m_on_navigation && m_on_navigation(*target, initiator)) {
        if (UserInput* input = user_input(m_webview)) {
            // Opens the allowance for redirects: if the user's click loads one address and that
            // redirects three seconds later, classify still counts the redirect as the user's. For
            // a load the page started this changes nothing.
            input->load_went_ahead(initiator, g_get_monotonic_time());
        }
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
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
    // The features are passed empty, so a size or position that the page asked for does not reach
    // the callback.
    if (m_on_new_window(*target, WindowFeatures{}, initiator_of(m_webview, action)) !=
        NewWindowAnswer::deny) {
        log::warn(log_target, "only one window is supported; the request was denied");
    }
}

void ShellWindow::handle_web_process_terminated(WebKitWebProcessTerminationReason reason) {
    if (m_chrome) {
        m_chrome->web_process_gone(reason);
    }
}

void ShellWindow::handle_load_changed(WebKitLoadEvent event) {
    // Commit is the moment the new document replaces the old one. Resetting at the start of the
    // load would strip a page that stays in place when the load fails.
    if (event == WEBKIT_LOAD_COMMITTED) {
        stdapi::reset(m_page);
    }
}

void ShellWindow::handle_destroyed() {
    // These were built on the window and the webview, so they go before the pointers are dropped.
    m_close_guard.reset();
    m_find_bar.reset();
    m_permissions.reset();
    if (m_webview != nullptr) {
        g_signal_handlers_disconnect_by_data(m_webview, this);
    }
    if (m_content) {
        g_signal_handlers_disconnect_by_data(m_content.get(), this);
    }
    // The widgets went with the window; only our pointers to them are dropped.
    m_page.menubar = nullptr;
    m_page.popup.reset();
    m_page.window = nullptr;
    m_page.vbox = nullptr;
    // From here on present() does nothing, set_title() and set_icon() answer that the window is
    // gone, and the destructor passes over both widgets.
    m_webview = nullptr;
    m_window = nullptr;
    m_vbox = nullptr;
}

}  // namespace korvalun::shell
