#pragma once

// The keyboard shortcuts window (Ctrl+?), in the GNOME way: every key of the window's table
// of actions, in groups, the keys that hide and lock the window among them. Made when first
// asked for; it goes off the screen with the window when the window is hidden.
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace korvalun::shell {

// The shortcuts window's groups, in their order.
enum class ShortcutGroup { page, window, safety };

// One line of the shortcuts window, as the window's table of actions lists it.
struct ShortcutEntry {
    ShortcutGroup group = ShortcutGroup::page;
    const char* title = nullptr;  // translated
    // The toolkit's accelerators, separated by spaces, "a+b" for a press of a after b.
    std::string keys;
};

class ShortcutsWindow {
  public:
    ShortcutsWindow(GtkWindow* parent, std::vector<ShortcutEntry> entries);
    ~ShortcutsWindow();
    ShortcutsWindow(const ShortcutsWindow&) = delete;
    ShortcutsWindow& operator=(const ShortcutsWindow&) = delete;

    void show();
    void hide();

  private:
    void build();

    GtkWindow* m_parent;
    std::vector<ShortcutEntry> m_entries;
    GtkWidget* m_window = nullptr;
};

}  // namespace korvalun::shell
