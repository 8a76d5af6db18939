#pragma once

// The lock: for a computer that others use or can reach. "Lock" (Ctrl+Shift+L, the menu and
// the application's `lock` action on the session bus), the desktop session's own lock, a
// suspend, and a chosen time without the user's input each put a cover of the program's own
// in place of the page. The page keeps running behind it (its timers and downloads go on),
// but it is unmapped, takes no focus and no input, nothing counts as the user's act for it,
// and the window's keys and actions do nothing. Only the user's own login password, checked
// through PAM off the interface thread, takes the cover away.
//
// It protects the data from a person at the unlocked computer; it does not protect it from
// someone who can read the user's files.
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/core/lock_rules.h"
#include "shell/platform/gobject_ptr.h"
#include "shell/platform/session_lock_watch.h"

namespace korvalun::shell {

// Lock and Preferences in the primary menu's window section.
void add_lock_menu_entries(GMenu* section);

class LockScreen {
  public:
    // Takes the window's child (the page and everything around it) into a stack beside the
    // cover; made before the window is first shown. on_locked hears each change (true:
    // locked), before the cover goes or after it came. user is whose password unlocks.
    LockScreen(GtkApplication* app, GtkWindow* window, GtkWidget* view,
               std::function<void(bool)> on_locked, std::string user);
    ~LockScreen();
    LockScreen(const LockScreen&) = delete;
    LockScreen& operator=(const LockScreen&) = delete;

    [[nodiscard]] bool locked() const { return m_locked; }
    void lock(const char* why);
    // How long without input before the window locks by itself: the user's choice.
    void set_lock_after(LockAfter after);
    // Seconds instead of the choice's minutes (0: the choice): for tests only.
    void set_idle_seconds(std::int64_t seconds);

    // Entry points of the toolkit callbacks.
    void input_seen();
    void idle_tick();
    void unlock_asked();
    void password_checked(bool accepted);
    void delay_over();
    [[nodiscard]] bool key_pressed(GdkEventKey* event);
    // The window's dialogs (a permission question, the preferences) leave the screen with
    // the page, until the unlock.
    void hide_dialogs();

  private:
    void build_cover();
    void unlock();
    void restart_idle_timer();
    void show_status(const char* text);
    void show_dialogs();
    void disable_window_actions();
    void enable_window_actions();

    GtkApplication* m_app;
    GtkWindow* m_window;
    GtkWidget* m_view;
    std::function<void(bool)> m_on_locked;
    std::string m_user;
    GtkWidget* m_page = nullptr;  // the window's former child
    GtkStack* m_stack = nullptr;
    GtkWidget* m_cover = nullptr;
    GtkEntry* m_password = nullptr;
    GtkWidget* m_unlock_button = nullptr;
    GtkLabel* m_status = nullptr;
    bool m_locked = false;
    bool m_checking = false;
    int m_failures = 0;  // wrong passwords in a row
    guint m_delay_source = 0;
    guint m_guard_source = 0;  // while locked: dialogs that come up meanwhile go too
    LockAfter m_lock_after = LockAfter::never;
    std::int64_t m_idle_seconds = 0;
    guint m_idle_source = 0;
    std::int64_t m_last_input_us = 0;
    // The window's dialogs (a permission question, the preferences) hidden with the page.
    std::vector<GObjectPtr<GtkWidget>> m_hidden_dialogs;
    std::vector<std::string> m_disabled_actions;
    std::unique_ptr<SessionLockWatch> m_session;
    // Checks under way hold this weakly: a window gone by their answer hears nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace korvalun::shell
