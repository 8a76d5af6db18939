#include <cstdlib>
#include <string>

#include "shell/platform/password_check.h"
#include "shell/window/shell_window.h"

namespace korvalun::shell {
namespace {

// Test builds only (those that trust a test certificate): whose password unlocks, and a lock
// after seconds rather than minutes, so that the end-to-end tests can check the real PAM
// path with an account of their own and the idle lock without waiting five minutes. A
// release build reads neither.
constexpr const char* test_user_variable = "KORVALUN_TEST_UNLOCK_USER";
constexpr const char* test_idle_variable = "KORVALUN_TEST_LOCK_AFTER_SECONDS";

}  // namespace

void ShellWindow::create_lock(GtkApplication* app) {
    const bool test_build = !m_app.context().config.trusted_test_certificate_pem.empty();
    std::string user = login_name().value_or("");
    const char* test_user = test_build ? g_getenv(test_user_variable) : nullptr;
    if (test_user != nullptr && *test_user != '\0') {
        user = test_user;
    }
    m_preferences = std::make_unique<PreferencesStore>(state_path(preferences_file_name));
    m_lock = std::make_unique<LockScreen>(
        app, m_window, GTK_WIDGET(m_webview),
        [this](bool locked) {
            if (m_input) {
                m_input->record().set_locked(locked);
            }
            // Last: at the unlock the questions that waited are asked over the page.
            m_lock_state.set_locked(locked);
        },
        std::move(user));
    m_lock->set_lock_after(m_preferences->get().lock_after);
    if (const char* seconds = test_build ? g_getenv(test_idle_variable) : nullptr) {
        m_lock->set_idle_seconds(std::strtoll(seconds, nullptr, 10));
    }
    m_preferences_dialog = std::make_unique<PreferencesDialog>(
        app, m_window, *m_preferences,
        [this](const Preferences& chosen) { m_lock->set_lock_after(chosen.lock_after); });
    add_lock_menu_entries(m_menu->window_section());
}

}  // namespace korvalun::shell
