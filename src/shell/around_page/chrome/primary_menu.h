#pragma once

// The window's primary menu, in the GNOME way: a menu button at the end of the header bar and
// F10 open one menu of zoom, print, find, reload, the lock, the shortcuts and About, each
// entry with its key beside it. Its entries name window and application actions; one whose
// action does not exist shows insensitive.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "shell/platform/gobject_ptr.h"

namespace korvalun::shell {

// The zoom level as the menu shows it: 1.0 is "100%".
[[nodiscard]] std::string zoom_text(double level);

// The menu's sections, top to bottom.
enum class MenuSection { zoom, page, device, about };

// One entry of the menu, as the window's table of actions lists it.
struct MenuEntry {
    MenuSection section = MenuSection::page;
    // Translated. None in the zoom section: that entry shows the level (and resets it).
    const char* label = nullptr;
    std::string action;  // detailed, as "win.print"
    const char* icon = nullptr;
};

class PrimaryMenu {
  public:
    // The button at the end of bar, with entries in their sections in the order given; F10
    // is the window's action that opens it.
    PrimaryMenu(GtkHeaderBar* bar, WebKitWebView* view, const std::vector<MenuEntry>& entries);
    ~PrimaryMenu();
    PrimaryMenu(const PrimaryMenu&) = delete;
    PrimaryMenu& operator=(const PrimaryMenu&) = delete;

    void open();
    void show_zoom(double level);

  private:
    WebKitWebView* m_view;
    GObjectPtr<GMenu> m_menu;
    GObjectPtr<GMenu> m_zoom;
    // Where in the zoom section the level stands, and the action it resets with.
    int m_level_at = -1;
    std::string m_level_action;
    GtkWidget* m_button = nullptr;
};

}  // namespace korvalun::shell
