#pragma once

// The lock: for a computer that others use or can reach. "Lock" (the window's lock action:
// Ctrl+Shift+L, the menu, and `lock` on the session bus), the desktop session's own lock, a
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

#include "shell/around_page/common/window_hooks.h"
#include "shell/around_page/lock/preferences.h"
#include "shell/around_page/lock/unlock_form.h"
#include "shell/core/lock_rules.h"
#include "shell/core/lock_state.h"
#include "shell/platform/gobject_ptr.h"
#include "shell/platform/session_lock_watch.h"

namespace korvalun::shell {

class LockScreen final : public WindowHooks {
  public:
    // Takes the window's child (the page and everything around it) into a stack beside the
    // cover; made before the window is first shown. state is the window's one record of the
    // lock, which this alone sets: locked before anything else hears of the lock, unlocked
    // after everything else has. on_locked hears each change (true: locked), before the cover
    // goes or after it came. The time without input before the lock is the preferences'.
    // check says whose password unlocks, and through which service.
    LockScreen(GtkWindow* window, GtkWidget* view, LockState& state,
               const PreferencesStore& preferences, std::function<void(bool)> on_locked,
               SignInCheck check);
    ~LockScreen() override;
    LockScreen(const LockScreen&) = delete;
    LockScreen& operator=(const LockScreen&) = delete;

    void lock(const char* why);
    // The password field and the Unlock button, for the window to put into its header bar,
    // which no page can draw into; they show only while locked.
    [[nodiscard]] GtkWidget* unlock_field() const { return m_unlock->field(); }
    // How long without input before the window locks by itself: the user's choice.
    void set_lock_after(LockAfter after);
    // Seconds instead of the choice's minutes (0: the choice): for tests only.
    void set_idle_seconds(std::int64_t seconds);

    // Entry points of the toolkit callbacks.
    void input_seen();
    void idle_tick();
    [[nodiscard]] bool key_pressed(GdkEventKey* event);
    // The window's dialogs (a permission question, the preferences) leave the screen with
    // the page, until the unlock.
    void hide_dialogs();

  private:
    void build_cover();
    void unlock();
    void restart_idle_timer();
    void show_dialogs();

    GtkWindow* m_window;
    GtkWidget* m_view;
    LockState& m_state;
    const PreferencesStore& m_preferences;
    std::function<void(bool)> m_on_locked;
    GtkWidget* m_page = nullptr;  // the window's former child
    GtkStack* m_stack = nullptr;
    GtkWidget* m_cover = nullptr;
    std::unique_ptr<UnlockForm> m_unlock;
    LockAfter m_lock_after = LockAfter::never;
    std::int64_t m_idle_seconds = 0;
    guint m_idle_source = 0;
    std::int64_t m_last_input_us = 0;
    // The window's dialogs (a permission question, the preferences) hidden with the page.
    std::vector<GObjectPtr<GtkWidget>> m_hidden_dialogs;
    std::unique_ptr<SessionLockWatch> m_session;
};

}  // namespace korvalun::shell
