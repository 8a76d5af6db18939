#pragma once

// The window's actions, in one table: each with its name, whether it belongs to the
// application (reachable over the session bus, as `gapplication action` runs it) or to the
// window, its keys, its entry in the primary menu, whether it works while the window is
// locked, what it does, and how the shortcuts window shows it. Nothing else registers an
// action or a key: the window installs the table, the menu, the shortcuts window and the lock
// read it, and the README's list of keys is checked against it.
#include <array>
#include <span>
#include <string>
#include <string_view>

namespace korvalun::shell {

class ShellWindow;

enum class ActionScope { application, window };
enum class WhileLocked { disabled, works };
// Where in the primary menu an action stands; none keeps it out of the menu.
enum class MenuPlace { none, zoom, page, device, about };
// Where in the shortcuts window an action's keys stand; none keeps them out of it.
enum class ShortcutPlace { none, page, window, safety };

struct ActionRow {
    const char* name;  // as the action group knows it, without "app." or "win."
    ActionScope scope;
    // The toolkit's accelerators, as "<Control><Shift>l"; the first empty one ends the list.
    std::array<const char*, 4> keys;
    // Not translated yet (N_): the menu translates it. None in the zoom place shows the level.
    const char* menu_label;
    MenuPlace menu;
    const char* menu_icon;
    WhileLocked while_locked;
    void (*handler)(ShellWindow& window);
    ShortcutPlace shortcut;
    // What the shortcuts window calls it (N_).
    const char* shortcut_title;
    // Presses a component watches for itself rather than through the toolkit's accelerators,
    // as the shortcuts window writes them ("Escape+Escape" is Escape twice); or none.
    const char* watched_keys;
};

[[nodiscard]] std::span<const ActionRow> window_actions();
// "app.lock", "win.reload": the name a menu or an accelerator uses.
[[nodiscard]] std::string detailed_name(const ActionRow& row);
// The keys the shortcuts window shows for the row: its accelerators, then the presses watched.
[[nodiscard]] std::string shortcut_keys(const ActionRow& row);
// How a key is written for people, as "Ctrl+Shift+L" for "<Control><Shift>l".
[[nodiscard]] std::string key_label(std::string_view accelerator);

}  // namespace korvalun::shell
