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
    template <typename T, typename F>
    static void with(const std::unique_ptr<T>& component, F&& act) {
        if (component) {
            act(*component);
        }
    }
    static void reload(ShellWindow& w) {
        if (w.m_hang && w.m_load) {
            reload_page(*w.m_hang, *w.m_load);
        }
    }
    static void go_back(ShellWindow& w) {
        if (w.m_webview != nullptr) {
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
    static void about(ShellWindow& w) { w.show_about(); }
};

namespace {

using enum ActionScope;
using enum MenuPlace;
using enum WhileLocked;

// In the order the menu shows them within each of its places.
constexpr ActionRow rows[] = {
    // Plus is Shift+equal on most layouts: both, as browsers take both.
    {"zoom-out",
     window,
     {"<Control>minus", "<Control>KP_Subtract"},
     N_("Zoom Out"),
     zoom,
     "zoom-out-symbolic",
     disabled,
     WindowActions::zoom_out},
    {"zoom-reset",
     window,
     {"<Control>0", "<Control>KP_0"},
     nullptr,
     zoom,
     nullptr,
     disabled,
     WindowActions::zoom_reset},
    {"zoom-in",
     window,
     {"<Control>plus", "<Control>equal", "<Control>KP_Add"},
     N_("Zoom In"),
     zoom,
     "zoom-in-symbolic",
     disabled,
     WindowActions::zoom_in},
    {"print", window, {"<Control>p"}, N_("Print…"), page, nullptr, disabled, WindowActions::print},
    {"find", window, {"<Control>f"}, N_("Find…"), page, nullptr, disabled, WindowActions::find},
    {"reload",
     window,
     {"F5", "<Control>r"},
     N_("Reload"),
     page,
     nullptr,
     disabled,
     WindowActions::reload},
    {"go-back",
     window,
     {"<Alt>Left", "Back"},
     nullptr,
     none,
     nullptr,
     disabled,
     WindowActions::go_back},
    {"go-forward",
     window,
     {"<Alt>Right", "Forward"},
     nullptr,
     none,
     nullptr,
     disabled,
     WindowActions::go_forward},
    {"fullscreen", window, {"F11"}, nullptr, none, nullptr, disabled, WindowActions::full_screen},
    {"primary-menu",
     window,
     {"F10"},
     nullptr,
     none,
     nullptr,
     disabled,
     WindowActions::primary_menu},
    // Locking a locked window does nothing, and hiding it is always allowed: a person who
    // must not be seen with the program hides it whatever it shows.
    {"lock",
     application,
     {"<Control><Shift>l"},
     N_("Lock"),
     device,
     nullptr,
     works,
     WindowActions::lock},
    {"preferences",
     window,
     {},
     N_("Preferences"),
     device,
     nullptr,
     disabled,
     WindowActions::preferences},
    {"forget",
     application,
     {},
     N_("Forget this device…"),
     device,
     nullptr,
     disabled,
     WindowActions::forget},
    {"about",
     application,
     {},
     N_("About KorvaLUN"),
     about,
     nullptr,
     disabled,
     WindowActions::about},
    {"hide",
     application,
     {"<Control><Shift>h"},
     nullptr,
     none,
     nullptr,
     works,
     WindowActions::hide},
    {"close", window, {"<Control>w"}, nullptr, none, nullptr, disabled, WindowActions::close},
    {"quit", application, {"<Control>q"}, nullptr, none, nullptr, disabled, WindowActions::close},
};

struct Bound {
    const ActionRow* row;
    ShellWindow* window;
};

void on_activate(GSimpleAction* /*action*/, GVariant* /*parameter*/, gpointer data) noexcept {
    const auto* bound = static_cast<const Bound*>(data);
    guarded(bound->row->name, [&] { bound->row->handler(*bound->window); });
}

void free_bound(gpointer data, GClosure* /*closure*/) noexcept {
    delete static_cast<Bound*>(data);
}

GActionMap* map_of(const ActionRow& row, GtkApplication* app, GtkWindow* window) {
    return row.scope == ActionScope::application ? G_ACTION_MAP(app) : G_ACTION_MAP(window);
}

}  // namespace

std::span<const ActionRow> window_actions() {
    return rows;
}

std::string detailed_name(const ActionRow& row) {
    return std::string(row.scope == ActionScope::application ? "app." : "win.") + row.name;
}

std::string key_label(std::string_view accelerator) {
    std::string label;
    // The modifiers, each in its angle brackets, then the key's own name.
    constexpr std::pair<std::string_view, std::string_view> modifiers[] = {
        {"<Control>", "Ctrl+"}, {"<Primary>", "Ctrl+"}, {"<Shift>", "Shift+"}, {"<Alt>", "Alt+"}};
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
        {"KP_0", "Keypad 0"}};
    for (const auto& [key, text] : names) {
        if (accelerator == key) {
            return label + std::string(text);
        }
    }
    std::string key(accelerator);
    if (key.size() == 1) {
        key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    }
    return label + key;
}

void ShellWindow::install_actions() {
    GtkApplication* app = m_app.gtk_app();
    for (const ActionRow& row : rows) {
        g_autoptr(GSimpleAction) action = g_simple_action_new(row.name, nullptr);
        g_signal_connect_data(action, "activate", G_CALLBACK(on_activate), new Bound{&row, this},
                              free_bound, static_cast<GConnectFlags>(0));
        g_action_map_add_action(map_of(row, app, m_window), G_ACTION(action));
        const std::string name = detailed_name(row);
        gtk_application_set_accels_for_action(app, name.c_str(), row.keys.data());
    }
}

void ShellWindow::remove_actions() {
    GtkApplication* app = m_app.gtk_app();
    for (const ActionRow& row : rows) {
        // The application's actions outlive the window: they go with it, so that one asked
        // for over the session bus meanwhile finds nothing.
        if (row.scope == ActionScope::application || m_window != nullptr) {
            g_action_map_remove_action(map_of(row, app, m_window), row.name);
        }
    }
}

void ShellWindow::set_actions_for_lock(bool locked) {
    GtkApplication* app = m_app.gtk_app();
    for (const ActionRow& row : rows) {
        if (row.while_locked == WhileLocked::works || m_window == nullptr) {
            continue;
        }
        GAction* action = g_action_map_lookup_action(map_of(row, app, m_window), row.name);
        if (G_IS_SIMPLE_ACTION(action)) {
            g_simple_action_set_enabled(G_SIMPLE_ACTION(action), locked ? FALSE : TRUE);
        }
    }
}

std::vector<MenuEntry> ShellWindow::menu_entries() {
    std::vector<MenuEntry> entries;
    for (const ActionRow& row : rows) {
        if (row.menu == MenuPlace::none) {
            continue;
        }
        const auto section = static_cast<MenuSection>(static_cast<int>(row.menu) - 1);
        entries.push_back({section, row.menu_label != nullptr ? _(row.menu_label) : nullptr,
                           detailed_name(row), row.menu_icon});
    }
    return entries;
}

}  // namespace korvalun::shell
