#pragma once

// The window's primary menu, in the GNOME way: a menu button in the corner of the page and
// F10 open one menu of zoom, print, find, reload and About. Its entries name window and
// application actions; one whose action does not exist shows insensitive.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell/platform/gobject_ptr.h"

namespace korvalun::shell {

// The zoom level as the menu shows it: 1.0 is "100%".
[[nodiscard]] std::string zoom_text(double level);

class PrimaryMenu {
  public:
    // Adds the window's "primary-menu" action (F10) and the button over the page's top right.
    PrimaryMenu(GtkApplication* app, GtkWindow* window, GtkOverlay* overlay, WebKitWebView* view);
    ~PrimaryMenu();
    PrimaryMenu(const PrimaryMenu&) = delete;
    PrimaryMenu& operator=(const PrimaryMenu&) = delete;

    // The menu's last section, where further entries go (Lock, Preferences…), above About.
    [[nodiscard]] GMenu* window_section() const { return m_window_section.get(); }
    void open();
    void show_zoom(double level);

  private:
    GtkWindow* m_window;
    WebKitWebView* m_view;
    GObjectPtr<GMenu> m_menu;
    GObjectPtr<GMenu> m_zoom;
    GObjectPtr<GMenu> m_window_section;
    GtkWidget* m_button = nullptr;
};

}  // namespace korvalun::shell
