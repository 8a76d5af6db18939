// "Forget this device" as the window carries it out: what it stops before the engine's data
// and the program's files go, and the fresh start afterwards, in a new web context and a new
// webview: nothing of the old session (its history, the server's sign-in it holds in memory,
// its requests still waiting for an answer) can reach the new one.
#include <cstdlib>

#include "shell/around_page/lock/forget_device.h"
#include "shell/core/lock_record.h"
#include "shell/platform/dirs.h"
#include "shell/platform/privacy.h"
#include "shell/window/shell_window.h"
#include "support/log.h"

namespace korvalun::shell {
namespace {

// What the web engine keeps of its own in the data folder that its clearing leaves: the salt
// it makes once for each of its stores (its caches, web storage, media keys), and the salts
// of the device ids it gives each origin. A fresh session makes new ones.
constexpr const char* engine_salt_file_name = "salt";
constexpr const char* device_id_salts_folder_name = "deviceidhashsalts";
constexpr const char* test_forget_variable = "KORVALUN_TEST_FORGET_AFTER_SECONDS";

}  // namespace

void ShellWindow::make_forget_device() {
    OwnFiles files;
    if (m_data_dir) {
        files.data_dir = *m_data_dir;
        // The cookie file goes with the program's own: a session that keeps nothing on disk
        // has no cookie store of the folder to clear it with, and any other makes it again,
        // empty. The preferences stay: they are the device's protections (when it locks,
        // whether a session is kept), not a trace of the person who used it.
        files.state_files = {
            std::string(permissions_file_name),  std::string(zoom_file_name),
            std::string(window_state_file_name), std::string(cookie_file_name),
            std::string(lock_record_file_name),  std::string(hidden_hint_file_name)};
        files.folders = {std::string(enchant_folder_name), device_id_salts_folder_name};
        files.kept = {std::string(preferences_file_name)};
        files.salts = {engine_salt_file_name};
        if (auto cache = app_cache_dir(m_app.context().config.identifier)) {
            files.cache_dir = *cache;
        }
    }
    m_components.make(m_forget, m_window, m_lock_state, std::move(files),
                      ForgetDevice::Steps{[this] { return stop_for_forgetting(); },
                                          [this] { return start_fresh_session(); },
                                          [this](const std::optional<std::string>& /*problem*/) {
                                              // A lock that came while the files went lost its
                                              // record with them: written again.
                                              if (m_kept_lock && m_lock_state.locked()) {
                                                  m_kept_lock->on_lock_changed(true);
                                              }
                                              start_afresh();
                                          }});
}

bool ShellWindow::stop_for_forgetting() {
    // Whether the next session keeps nothing on disk: then its data manager, in memory, has
    // nothing of the folder to clear, and the folder is emptied but for the preferences.
    const bool next_keeps_nothing = m_app.context().config.public_computer ||
                                    (m_preferences && m_preferences->get().public_computer);
    // What the window remembers in memory goes first, so that nothing of it is written again:
    // every component in its order (the answers to permissions, the zoom, the window's state,
    // the notifications).
    m_components.tell([](WindowHooks& c) { c.on_forgetting(); });
    // The page's process ends at once: the signed-in document can neither write its storage
    // again nor send anything as it goes.
    if (m_webview != nullptr) {
        webkit_web_view_stop_loading(m_webview);
        webkit_web_view_terminate_web_process(m_webview);
    }
    // Then its whole session: with the last of its web context the engine ends the session
    // in its network process, and with it the requests that outlive a page (a keepalive
    // fetch, a beacon), whose late answers would otherwise set cookies after the clearing.
    release_page();
    return next_keeps_nothing;
}

void ShellWindow::release_page() {
    // No call of the old page reaches the new one, also one whose decode ends later.
    const std::shared_ptr<CallLine> old_calls =
        std::exchange(m_calls, std::make_shared<CallLine>());
    stdapi::detach(m_page);
    m_about.reset();
    m_components.release_after(m_window_components);
    if (m_webview != nullptr) {
        g_signal_handlers_disconnect_by_data(m_webview, this);
    }
    if (m_content) {
        g_signal_handlers_disconnect_by_data(m_content.get(), this);
    }
    // The window's child holds the page and all that was put around it.
    if (GtkWidget* child = m_window != nullptr ? gtk_bin_get_child(GTK_BIN(m_window)) : nullptr) {
        gtk_widget_destroy(child);
    }
    m_webview = nullptr;
    m_vbox = nullptr;
    m_webview_ref.reset();
    m_content.reset();
    m_web_context.reset();
}

WebKitWebsiteDataManager* ShellWindow::start_fresh_session() {
    if (m_window == nullptr) {
        return nullptr;
    }
    auto made = configure_session();
    if (made) {
        made = make_page();
    }
    if (!made) {
        log::warn("app_lib", "forgetting this device: no fresh page: " + made.error().message);
        return nullptr;
    }
    resume_kept_lock();
    gtk_widget_show_all(gtk_bin_get_child(GTK_BIN(m_window)));
    return webkit_web_context_get_website_data_manager(m_web_context.get());
}

void ShellWindow::make_public_session(GtkOverlay* overlay) {
    if (m_preferences && m_app.context().config.public_computer) {
        m_preferences->force_public_computer();
    }
    if (!m_keeps_nothing) {
        return;
    }
    const LockAfter after = m_preferences ? m_preferences->get().forget_after : LockAfter::never;
    m_components.make(m_public, m_window, m_webview, overlay, after, [this] {
        if (m_forget) {
            m_forget->forget_now();
        }
    });
    // Test builds only (those that trust a test certificate): seconds rather than minutes, so
    // that the end-to-end tests need not wait five minutes. A release build reads nothing.
    const bool test_build = !m_app.context().config.trusted_test_certificate_pem.empty();
    if (const char* seconds = test_build ? g_getenv(test_forget_variable) : nullptr) {
        m_public->set_idle_seconds(std::strtoll(seconds, nullptr, 10));
    }
}

void ShellWindow::public_session_chosen(const Preferences& chosen) {
    if (chosen.public_computer && !m_keeps_nothing) {
        // What this session kept on disk goes now, and the next one keeps nothing.
        if (m_forget) {
            m_forget->forget_now();
        }
        return;
    }
    if (m_public) {
        m_public->set_forget_after(chosen.forget_after);
    }
}

void ShellWindow::start_afresh() {
    if (m_webview != nullptr && m_entry.parsed_url) {
        webkit_web_view_load_uri(m_webview, m_entry.parsed_url->href().c_str());
        gtk_widget_grab_focus(GTK_WIDGET(m_webview));
    }
}

}  // namespace korvalun::shell
