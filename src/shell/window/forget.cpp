// "Forget this device" as the window carries it out: what it stops before the engine's data
// and the program's files go, and the fresh start afterwards.
#include "shell/around_page/lock/forget_device.h"
#include "shell/core/lock_record.h"
#include "shell/platform/dirs.h"
#include "shell/platform/privacy.h"
#include "shell/window/shell_window.h"

namespace korvalun::shell {

void ShellWindow::make_forget_device() {
    OwnFiles files;
    if (m_data_dir) {
        files.data_dir = *m_data_dir;
        files.state_files = {
            std::string(permissions_file_name),  std::string(zoom_file_name),
            std::string(window_state_file_name), std::string(preferences_file_name),
            std::string(lock_record_file_name),  std::string(hidden_hint_file_name)};
        files.folders = {std::string(enchant_folder_name)};
        if (auto cache = app_cache_dir(m_app.context().config.identifier)) {
            files.cache_dir = *cache;
        }
    }
    WebKitWebsiteDataManager* data =
        webkit_web_context_get_website_data_manager(m_web_context.get());
    m_components.make(
        m_forget, m_window, data, std::move(files), [this] { stop_for_forgetting(); },
        [this](const std::optional<std::string>& /*problem*/) {
            // A lock that came while the files went lost its record with them: written again.
            if (m_kept_lock && m_lock_state.locked()) {
                m_kept_lock->on_lock_changed(true);
            }
            start_afresh();
        });
}

void ShellWindow::stop_for_forgetting() {
    // What the window remembers in memory goes first, so that nothing of it is written again:
    // every component in its order (the answers to permissions, the zoom, the window's state,
    // the preferences and the lock's time, the notifications).
    m_components.tell([](WindowHooks& c) { c.on_forgetting(); });
    // The page's process ends: the signed-in document can neither write its storage again
    // while the engine clears it nor be brought back from memory. The window does not load
    // it again (see handle_web_process_terminated); the start page follows once all is gone.
    if (m_webview != nullptr) {
        webkit_web_view_stop_loading(m_webview);
        webkit_web_view_terminate_web_process(m_webview);
    }
}

void ShellWindow::start_afresh() {
    if (m_webview != nullptr && m_entry.parsed_url) {
        webkit_web_view_load_uri(m_webview, m_entry.parsed_url->href().c_str());
    }
}

}  // namespace korvalun::shell
