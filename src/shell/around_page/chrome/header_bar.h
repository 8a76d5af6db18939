#pragma once

// The window's header bar, which holds the menu button so that nothing lies over the page.
// Where the desktop draws title bars itself, the header bar stands inside the window under
// the desktop's title bar; elsewhere it is the title bar, with the window's title and its
// buttons. Full screen it goes, and the page has the whole screen.
#include <gtk/gtk.h>

#include "shell/core/title_bar.h"

namespace korvalun::shell {

class HeaderBar {
  public:
    // content is the window's one child; for TitleBar::window_manager it moves into a box
    // under the bar.
    HeaderBar(GtkWindow* window, GtkWidget* content, TitleBar kind);
    ~HeaderBar();
    HeaderBar(const HeaderBar&) = delete;
    HeaderBar& operator=(const HeaderBar&) = delete;

    [[nodiscard]] GtkHeaderBar* bar() const { return m_bar; }
    void show_title();
    void follow_state(GdkWindowState state);

  private:
    GtkWindow* m_window;
    GtkHeaderBar* m_bar;
};

}  // namespace korvalun::shell
