#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/core/lock_record.h"
#include "shell/platform/password_check.h"
#include "shell/window/shell_window.h"

namespace korvalun::shell {
namespace {

// Test builds only (those that trust a test certificate): whose password unlocks, through
// which PAM service, and a lock after seconds rather than minutes, so that the end-to-end
// tests can check the real PAM path with an account and a service of their own and the idle
// lock without waiting five minutes. A release build reads none of them.
constexpr const char* test_user_variable = "KORVALUN_TEST_UNLOCK_USER";
constexpr const char* test_service_variable = "KORVALUN_TEST_PAM_SERVICE";
constexpr const char* test_idle_variable = "KORVALUN_TEST_LOCK_AFTER_SECONDS";

}  // namespace

void ShellWindow::make_lock(GtkApplication* /*app*/) {
    const bool test_build = !m_app.context().config.trusted_test_certificate_pem.empty();
    SignInCheck check{login_name().value_or("")};
    const char* test_user = test_build ? g_getenv(test_user_variable) : nullptr;
    if (test_user != nullptr && *test_user != '\0') {
        check.user = test_user;
    }
    // A name, never a path: PAM looks it up in its own folders.
    const char* test_service = test_build ? g_getenv(test_service_variable) : nullptr;
    if (test_service != nullptr && *test_service != '\0' && *test_service != '.' &&
        std::strchr(test_service, '/') == nullptr) {
        check.service = test_service;
    }
    Components& c = m_components;
    c.make(m_preferences, state_path(preferences_file_name));
    // Before the lock: the record is on disk before the cover shows.
    c.make(m_kept_lock, state_path(lock_record_file_name));
    c.make(
        m_lock, m_window, GTK_WIDGET(m_webview), m_lock_state, *m_preferences,
        [this](bool locked) { lock_changed(locked); }, std::move(check));
    if (const char* seconds = test_build ? g_getenv(test_idle_variable) : nullptr) {
        m_lock->set_idle_seconds(std::strtoll(seconds, nullptr, 10));
    }
    c.make(m_preferences_dialog, m_window, *m_preferences, [this](const Preferences& chosen) {
        m_lock->set_lock_after(chosen.lock_after);
        public_session_chosen(chosen);
    });
}

void ShellWindow::resume_kept_lock() {
    if (m_kept_lock && m_kept_lock->starts_locked() && m_lock) {
        m_lock->lock("as it was when KorvaLUN last ended");
    }
}

void ShellWindow::lock_changed(bool locked) {
    // Changed once at the lock and once at the unlock: the actions that do not work while
    // locked, then every component in its order.
    set_actions_for_lock(locked);
    m_components.tell([locked](WindowHooks& c) { c.on_lock_changed(locked); });
}

}  // namespace korvalun::shell
