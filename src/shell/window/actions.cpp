/*
 * One constant table, rows, drives everything here. Installing makes one GSimpleAction for each
 * row and ties it to a Bound, so that an activation runs through on_activate to the row's handler
 * in WindowActions and on to a component of the window. Locking and removing find the same actions
 * again by map and name, so they must come after installing to have an effect. The menu and
 * shortcuts entries are computed from the same rows on each call, in table order.
 */
#include "shell/window/actions.h"

#include <cctype>

#include "shell/around_page/common/history.h"
#include "shell/around_page/page_load/reload.h"
#include "shell/core/guarded.h"
#include "shell/window/shell_window.h"
#include "support/i18n.h"

namespace korvalun::shell {

// What each action does, with the window's components. A component that is not there (the
// window is going) does nothing.
struct WindowActions {
    // Runs act on the component only if the pointer holds one, which gives most handlers their
    // null check in one place.
    template <typename T, typename F>
    static void with(const std::unique_ptr<T>& component, F&& act) {
        if (component) {
            act(*component);
        }
    }
    static void reload(ShellWindow& w) {
        // Reloading takes two components, so both are tested here rather than through with, which
        // tests one.
        if (w.m_hang && w.m_load) {
            reload_page(*w.m_hang, *w.m_load);
        }
    }
    static void go_back(ShellWindow& w) {
        if (w.m_webview != nullptr) {
            // The shell:: is needed: inside this struct a plain go_back would find the member of
            // that name, which takes a ShellWindow.
            shell::go_back(w.m_webview);
        }
    }
    static void go_forward(ShellWindow& w) {
        if (w.m_webview != nullptr) {
            shell::go_forward(w.m_webview);
        }
    }
    static void print(ShellWindow& w) {
        with(w.m_page_keys, [](PageKeys& keys) { keys.print(); });
    }
    static void find(ShellWindow& w) {
        with(w.m_find_bar, [](FindBar& bar) { bar.open(); });
    }
    static void zoom_in(ShellWindow& w) {
        with(w.m_zoom, [](Zoom& zoom) { zoom.zoom_in(); });
    }
    static void zoom_out(ShellWindow& w) {
        with(w.m_zoom, [](Zoom& zoom) { zoom.zoom_out(); });
    }
    static void zoom_reset(ShellWindow& w) {
        with(w.m_zoom, [](Zoom& zoom) { zoom.reset(); });
    }
    static void full_screen(ShellWindow& w) {
        with(w.m_full_screen, [](FullScreen& full) { full.toggle(); });
    }
    static void primary_menu(ShellWindow& w) {
        with(w.m_menu, [](PrimaryMenu& menu) { menu.open(); });
    }
    // There is one window, so closing it and quitting are the same request.
    static void close(ShellWindow& w) {
        // This only puts the request to the guard. The rows "close" and "quit" both come here.
        with(w.m_close_guard, [](CloseGuard& guard) { guard.request_close(); });
    }
    static void lock(ShellWindow& w) {
        with(w.m_lock, [](LockScreen& lock) { lock.lock("at the user's word"); });
    }
    static void preferences(ShellWindow& w) {
        with(w.m_preferences_dialog, [](PreferencesDialog& dialog) { dialog.show(); });
    }
    static void forget(ShellWindow& w) {
        with(w.m_forget, [](ForgetDevice& forget) { forget.ask(); });
    }
    static void hide(ShellWindow& w) {
        with(w.m_quick_hide, [](QuickHide& hide) { hide.hide(); });
    }
    // Not through with: the dialog does not exist before the first call, and show_about creates it
    // and checks the window itself.
    static void about(ShellWindow& w) { w.show_about(); }
    static void shortcuts(ShellWindow& w) {
        with(w.m_shortcuts, [](ShortcutsWindow& shortcuts) { shortcuts.show(); });
    }
};

namespace {

using enum ActionScope;
using enum MenuPlace;
using enum WhileLocked;

// In the order the menu and the shortcuts window show them within each of their places.
constexpr ActionRow rows[] = {
    // Plus is Shift+equal on most layouts: both, as browsers take both.
    {"zoom-out",
     window,
     {"<Control>minus", "<Control>KP_Subtract"},
     N_("Zoom Out"),
     zoom,
     "zoom-out-symbolic",
     disabled,
     WindowActions::zoom_out,
     ShortcutPlace::page,
     N_("Zoom Out"),
     nullptr},
    {"zoom-reset",
     window,
     {"<Control>0", "<Control>KP_0"},
     nullptr,
     zoom,
     nullptr,
     disabled,
     WindowActions::zoom_reset,
     ShortcutPlace::page,
     N_("Back to 100 %"),
     nullptr},
    {"zoom-in",
     window,
     {"<Control>plus", "<Control>equal", "<Control>KP_Add"},
     N_("Zoom In"),
     zoom,
     "zoom-in-symbolic",
     disabled,
     WindowActions::zoom_in,
     ShortcutPlace::page,
     N_("Zoom In"),
     nullptr},
    {"print",
     window,
     {"<Control>p"},
     N_("Print…"),
     page,
     nullptr,
     disabled,
     WindowActions::print,
     ShortcutPlace::page,
     N_("Print"),
     nullptr},
    {"find",
     window,
     {"<Control>f"},
     N_("Find…"),
     page,
     nullptr,
     disabled,
     WindowActions::find,
     ShortcutPlace::page,
     N_("Find in page"),
     nullptr},
    {"reload",
     window,
     {"F5", "<Control>r"},
     N_("Reload"),
     page,
     nullptr,
     disabled,
     WindowActions::reload,
     ShortcutPlace::page,
     N_("Reload"),
     nullptr},
    {"go-back",
     window,
     {"<Alt>Left", "Back"},
     nullptr,
     none,
     nullptr,
     disabled,
     WindowActions::go_back,
     ShortcutPlace::page,
     N_("Back"),
     nullptr},
    {"go-forward",
     window,
     {"<Alt>Right", "Forward"},
     nullptr,
     none,
     nullptr,
     disabled,
     WindowActions::go_forward,
     ShortcutPlace::page,
     N_("Forward"),
     nullptr},
    {"fullscreen",
     window,
     {"F11"},
     nullptr,
     none,
     nullptr,
     disabled,
     WindowActions::full_screen,
     ShortcutPlace::window,
     N_("Full screen, and back"),
     nullptr},
    {"primary-menu",
     window,
     {"F10"},
     nullptr,
     none,
     nullptr,
     disabled,
     WindowActions::primary_menu,
     ShortcutPlace::window,
     N_("Main Menu"),
     nullptr},
    // F1 as well: there is no other help to open.
    {"show-shortcuts",
     window,
     {"<Control>question", "<Control>F1", "F1"},
     N_("Keyboard Shortcuts"),
     about,
     nullptr,
     disabled,
     WindowActions::shortcuts,
     ShortcutPlace::window,
     N_("Keyboard Shortcuts"),
     nullptr},
    // Locking a locked window does nothing, and hiding it is always allowed: a person who
    // must not be seen with the program hides it whatever it shows.
    {"lock",
     application,
     {"<Control><Shift>l"},
     N_("Lock"),
     device,
     nullptr,
     works,
     WindowActions::lock,
     ShortcutPlace::safety,
     N_("Lock"),
     nullptr},
    // Escape twice is the quick hide's own watch on the window's keys.
    {"hide",
     application,
     {"<Control><Shift>h"},
     N_("Hide Window"),
     device,
     nullptr,
     works,
     WindowActions::hide,
     ShortcutPlace::safety,
     N_("Hide the window at once"),
     "Escape+Escape"},
    {"preferences",
     window,
     {},
     N_("Preferences"),
     device,
     nullptr,
     disabled,
     WindowActions::preferences,
     ShortcutPlace::none,
     nullptr,
     nullptr},
    {"forget",
     application,
     {},
     N_("Forget this device…"),
     device,
     nullptr,
     disabled,
     WindowActions::forget,
     ShortcutPlace::none,
     nullptr,
     nullptr},
    {"about",
     application,
     {},
     N_("About KorvaLUN"),
     about,
     nullptr,
     disabled,
     WindowActions::about,
     ShortcutPlace::none,
     nullptr,
     nullptr},
    {"close",
     window,
     {"<Control>w"},
     nullptr,
     none,
     nullptr,
     disabled,
     WindowActions::close,
     ShortcutPlace::window,
     N_("Close"),
     nullptr},
    {"quit",
     application,
     {"<Control>q"},
     nullptr,
     none,
     nullptr,
     disabled,
     WindowActions::close,
     ShortcutPlace::window,
     N_("Quit"),
     nullptr},
};

// What one activation needs. Each installed action has its own Bound on the heap, owned by its
// signal connection.
struct Bound {
    // Points into the constant table, which lasts as long as the program.
    const ActionRow* row;
    // Borrowed, not owned: the window has to outlive any activation that can still reach this
    // Bound.
    ShellWindow* window;
};

// GLib calls this from C code. As it is noexcept, an exception that got out of guarded would end
// the program instead of unwinding through C frames.
void on_activate(GSimpleAction* /*action*/, GVariant* /*parameter*/, gpointer data) noexcept {
    const auto* bound = static_cast<const Bound*>(data);
    guarded(bound->row->name, [&] { bound->row->handler(*bound->window); });
}

// GLib runs this once, when the signal's closure is finalized, which happens at the latest when
// the action itself goes.
void free_bound(gpointer data, GClosure* /*closure*/) noexcept {
    // The cast back to Bound must match the type allocated in install_actions, since deleting
    // through a void pointer is undefined.
    delete static_cast<Bound*>(data);
}

// Adding, looking up and removing all choose the map here, so they agree on where a row's action
// lives. For an application row the window is not looked at and may be null; a window row needs a
// window that implements GActionMap, as GtkApplicationWindow does.
GActionMap* map_of(const ActionRow& row, GtkApplication* app, GtkWindow* window) {
    return row.scope == ActionScope::application ? G_ACTION_MAP(app) : G_ACTION_MAP(window);
}

}  // namespace

// The span views the static table, so it and pointers to its rows stay valid throughout.
std::span<const ActionRow> window_actions() {
    return rows;
}

// GTK resolves "app." on the application and "win." on the window, so this choice has to match the
// one in map_of.
std::string detailed_name(const ActionRow& row) {
    return std::string(row.scope == ActionScope::application ? "app." : "win.") + row.name;
}

std::string key_label(std::string_view accelerator) {
    std::string label;
    // The modifiers, each in its angle brackets, then the key's own name.
    constexpr std::pair<std::string_view, std::string_view> modifiers[] = {
        {"<Control>", "Ctrl+"}, {"<Primary>", "Ctrl+"}, {"<Shift>", "Shift+"}, {"<Alt>", "Alt+"}};
    // Modifiers may come in any order, so passes repeat until one strips nothing.
    // "<Shift><Control>h" loses Shift in the first pass and Control in the second, and the third
    // ends the loop; the label keeps the written order, "Shift+Ctrl+H". A modifier missing from
    // the table stays in the key text.
    for (bool found = true; found;) {
        found = false;
        for (const auto& [accel, text] : modifiers) {
            if (accelerator.starts_with(accel)) {
                label += text;
                accelerator.remove_prefix(accel.size());
                found = true;
            }
        }
    }
    constexpr std::pair<std::string_view, std::string_view> names[] = {
        {"plus", "Plus"},
        {"equal", "Equal"},
        {"minus", "Minus"},
        {"KP_Add", "Keypad Plus"},
        {"KP_Subtract", "Keypad Minus"},
        {"KP_0", "Keypad 0"},
        {"question", "?"}};
    // The whole remaining name must match: "<Control>KP_0" gives "Ctrl+Keypad 0", while a plain
    // "0" falls through to the code below.
    for (const auto& [key, text] : names) {
        if (accelerator == key) {
            return label + std::string(text);
        }
    }
    std::string key(accelerator);
    // Only single characters are raised, "l" to "L"; names such as "F11" or "Left" stay as they
    // are, and an empty rest adds nothing.
    if (key.size() == 1) {
        // The step through unsigned char matters because toupper is undefined for negative values
        // other than EOF.
        key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    }
    return label + key;
}

// Joins the keys with single spaces: the "hide" row gives "<Control><Shift>h Escape+Escape", and a
// row without any keys gives an empty string.
std::string shortcut_keys(const ActionRow& row) {
    std::string keys;
    for (const char* key : row.keys) {
        // Unused places in the array are null, so the first null ends the list.
        if (key == nullptr) {
            break;
        }
        keys += (keys.empty() ? "" : " ") + std::string(key);
    }
    if (row.watched_keys != nullptr) {
        keys += (keys.empty() ? "" : " ") + std::string(row.watched_keys);
    }
    return keys;
}

// Needs m_window set, because the window rows are added to it. New actions start enabled whatever
// their while_locked says, so a lock state has to be applied after this.
void ShellWindow::install_actions() {
    GtkApplication* app = m_app.gtk_app();
    for (const ActionRow& row : rows) {
        // The null type means the action takes no parameter. The reference held here is dropped at
        // the end of each turn, leaving the map's own.
        g_autoptr(GSimpleAction) action = g_simple_action_new(row.name, nullptr);
        // The longer connect call is used because it accepts free_bound, which hands the Bound
        // over to the connection.
        g_signal_connect_data(action, "activate", G_CALLBACK(on_activate), new Bound{&row, this},
                              free_bound, static_cast<GConnectFlags>(0));
        // An action already in the map under this name would be replaced, so names must be unique
        // within a scope.
        g_action_map_add_action(map_of(row, app, m_window), G_ACTION(action));
        const std::string name = detailed_name(row);
        // GTK reads the keys up to a null, so a row may fill at most three of its four places, as
        // "zoom-in" does. A row with no keys gets no accelerators.
        gtk_application_set_accels_for_action(app, name.c_str(), row.keys.data());
    }
}

void ShellWindow::remove_actions() {
    GtkApplication* app = m_app.gtk_app();
    for (const ActionRow& row : rows) {
        // The application's actions outlive the window: they go with it, so that one asked
        // for over the session bus meanwhile finds nothing.
        if (row.scope == ActionScope::application || m_window != nullptr) {
            // Removing a name that is not in the map does nothing, so a repeated call is harmless.
            g_action_map_remove_action(map_of(row, app, m_window), row.name);
        }
    }
}

// The enabled state is set outright from locked, so unlocking enables every row handled here, even
// one switched off for another reason.
void ShellWindow::set_actions_for_lock(bool locked) {
    GtkApplication* app = m_app.gtk_app();
    for (const ActionRow& row : rows) {
        // Rows marked works keep their state. Without a window nothing changes, not even the
        // application's actions.
        if (row.while_locked == WhileLocked::works || m_window == nullptr) {
            continue;
        }
        GAction* action = g_action_map_lookup_action(map_of(row, app, m_window), row.name);
        // The lookup gives null for an action not installed, and this check is false for null too.
        if (G_IS_SIMPLE_ACTION(action)) {
            // GSimpleAction ignores activation while disabled, so this stops keys, menu and
            // session bus alike.
            g_simple_action_set_enabled(G_SIMPLE_ACTION(action), locked ? FALSE : TRUE);
        }
    }
}

std::vector<ShortcutEntry> ShellWindow::shortcut_entries() {
    std::vector<ShortcutEntry> entries;
    for (const ActionRow& row : rows) {
        // Skipping these rows also keeps their null titles away from the translation call, and
        // none from becoming -1 below.
        if (row.shortcut == ShortcutPlace::none) {
            continue;
        }
        // Dropping none shifts the values down by one: page 1 becomes 0, window 1, safety 2.
        // ShortcutGroup must keep the same order from 0, so a new place has to go into both enums.
        const auto group = static_cast<ShortcutGroup>(static_cast<int>(row.shortcut) - 1);
        entries.push_back({group, _(row.shortcut_title), shortcut_keys(row)});
    }
    return entries;
}

std::vector<MenuEntry> ShellWindow::menu_entries() {
    std::vector<MenuEntry> entries;
    for (const ActionRow& row : rows) {
        if (row.menu == MenuPlace::none) {
            continue;
        }
        // The same shift as for the shortcuts: zoom becomes 0, page 1, device 2, about 3, and
        // MenuSection has to follow that order.
        const auto section = static_cast<MenuSection>(static_cast<int>(row.menu) - 1);
        // A null label is passed on untranslated; of the rows in the menu only "zoom-reset" has
        // one. Translation happens at this call, as the table holds the untranslated text.
        entries.push_back({section, row.menu_label != nullptr ? _(row.menu_label) : nullptr,
                           detailed_name(row), row.menu_icon});
    }
    return entries;
}

}  // namespace korvalun::shell
