// How the window's webview is set up before it loads anything: where its data lives, what it
// trusts, the page scripts it runs and the window's first geometry.
#include "shell/core/window_state.h"
#include "shell/platform/privacy.h"
#include "shell/platform/screen.h"
#include "shell/stdapi/page_api.h"
#include "shell/window/shell_window.h"

namespace korvalun::shell {
namespace {

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

}  // namespace

Result<void> ShellWindow::configure_session() {
    const Context& ctx = m_app.context();
    auto dir = m_entry.data_directory ? Result<std::string>(*m_entry.data_directory)
                                      : app_data_dir(ctx.config.identifier);
    if (dir && !m_entry.incognito) {
        prepare_private_storage(*dir, ctx.config.identifier);
        m_data_dir = *dir;
    }
    // Read for each session: one chosen during the last one applies to the next.
    m_keeps_nothing =
        ctx.config.public_computer ||
        (m_data_dir && PreferencesStore(state_path(preferences_file_name)).get().public_computer);
    g_autoptr(WebKitWebsiteDataManager) data = nullptr;
    if (m_entry.incognito || m_keeps_nothing) {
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
    // Passwords of HTTP authentication are never kept: not in the desktop's keyring, which
    // the engine would otherwise ask at every challenge, and not on disk.
    webkit_website_data_manager_set_persistent_credential_storage_enabled(
        webkit_web_context_get_website_data_manager(web), FALSE);
    if (dir && !m_entry.incognito && !m_keeps_nothing) {
        const std::string cookies = *dir + "/" + std::string(cookie_file_name);
        webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(web),
                                                     cookies.c_str(),
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_TEXT);
    }
    if (auto trusted = trust_test_certificate(); !trusted) {
        return trusted;
    }
    // Start resolving the hosted host while the window is still being built.
    if (m_entry.parsed_url && !m_entry.parsed_url->hostname().empty()) {
        webkit_web_context_prefetch_dns(web, m_entry.parsed_url->hostname().c_str());
    }
    return {};
}

Result<void> ShellWindow::trust_test_certificate() {
    const std::string& pem = m_app.context().config.trusted_test_certificate_pem;
    if (!pem.empty() && m_entry.parsed_url) {
        g_autoptr(GError) error = nullptr;
        g_autoptr(GTlsCertificate) cert = g_tls_certificate_new_from_pem(pem.c_str(), -1, &error);
        if (cert == nullptr) {
            return fail(std::string("the trusted test certificate is not valid: ") +
                        (error != nullptr ? error->message : "unknown error"));
        }
        webkit_web_context_allow_tls_certificate_for_host(m_web_context.get(), cert,
                                                          m_entry.parsed_url->hostname().c_str());
    }
    return {};
}

void ShellWindow::install_scripts() {
    auto add = [this](const std::string& source) {
        g_autoptr(WebKitUserScript) script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(m_content.get(), script);
    };
    const Context& ctx = m_app.context();
    if (ctx.config.with_global_api) {
        for (const auto& source : ctx.global_scripts) {
            add(replace_all(source, bridge_key_placeholder, m_app.bridge_key()));
        }
    }
    for (const auto& source : m_scripts) {
        add(source);
    }
}

void ShellWindow::apply_entry() {
    GtkWindow* w = m_window;
    gtk_window_set_title(w, m_entry.title.c_str());
    const Size first = opening_size(m_memory ? m_memory->kept() : std::nullopt, m_entry.inner_size,
                                    m_entry.min_inner_size, work_area());
    gtk_window_set_default_size(w, first.width, first.height);
    GdkGeometry hints{};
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
    if (m_memory) {
        m_memory->restore(first);
    }
}

std::optional<std::string> ShellWindow::state_path(std::string_view name) const {
    if (!m_data_dir) {
        return std::nullopt;  // nowhere of our own: nothing is kept
    }
    if (m_keeps_nothing && name != preferences_file_name) {
        return std::nullopt;  // a public computer keeps its own settings and nothing else
    }
    return *m_data_dir + "/" + std::string(name);
}

}  // namespace korvalun::shell
