#pragma once

// The window's header bar, which holds the menu button so that nothing lies over the page.
// Where the desktop draws title bars itself, the header bar stands inside the window under
// the desktop's title bar; elsewhere it is the title bar, with the window's title and its
// buttons. Full screen it goes, and the page has the whole screen.
//
// It is also how the real lock is told from a page that draws a copy of it: no page draws
// above its own area. While locked the bar says so (a lock icon and "Locked" under the
// title) and holds the password field; the cover over the page holds none.
#include <gtk/gtk.h>

#include "shell/around_page/common/window_hooks.h"
#include "shell/core/title_bar.h"

namespace korvalun::shell {

class HeaderBar final : public WindowHooks {
  public:
    // content is the window's one child; for TitleBar::window_manager it moves into a box
    // under the bar.
    HeaderBar(GtkWindow* window, GtkWidget* content, TitleBar kind);
    ~HeaderBar() override;
    HeaderBar(const HeaderBar&) = delete;
    HeaderBar& operator=(const HeaderBar&) = delete;

    [[nodiscard]] GtkHeaderBar* bar() const { return m_bar; }
    void show_title();
    void follow_state(GdkWindowState state);
    // What unlocks the window (its password field), put at the bar's start beside the lock
    // icon; it shows and hides itself.
    void hold_unlock(GtkWidget* unlock);

    void on_lock_changed(bool locked) override;

  private:
    GtkWindow* m_window;
    GtkHeaderBar* m_bar;
    GtkWidget* m_lock_icon;
    bool m_full = false;
    bool m_locked = false;
};

}  // namespace korvalun::shell
