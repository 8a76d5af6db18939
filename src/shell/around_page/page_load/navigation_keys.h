#pragma once

// Reload, back and forward on the keys and mouse buttons users know, and a right-click menu
// without the entries that would open a second window.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace korvalun::shell {

class HangBar;
class LoadGuard;

class NavigationKeys {
  public:
    // Adds the window's reload, go-back and go-forward actions and their keys. Reload goes
    // through the load guard (a failed address is tried again at once), or ends the process
    // of a page that is not responding.
    NavigationKeys(GtkApplication* app, GtkWindow* window, WebKitWebView* view, LoadGuard& load,
                   HangBar& hang);
    ~NavigationKeys();
    NavigationKeys(const NavigationKeys&) = delete;
    NavigationKeys& operator=(const NavigationKeys&) = delete;

    void reload();
    void go_back();
    void go_forward();

  private:
    GtkWindow* m_window;
    WebKitWebView* m_view;
    LoadGuard& m_load;
    HangBar& m_hang;
};

}  // namespace korvalun::shell
