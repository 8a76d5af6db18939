/*
 * Answers a page's questions about its window, the monitors and the pointer, and toggles
 * maximising. Arguments pass through window_arg or gdk_window_arg, which yield a usable pointer or
 * an error, and the results become JSON through point, extent and monitor_json, which the webview
 * commands and window events share in part. Simple GTK getters are wrapped by on_window, and GDK
 * state bits by has_state. The one state kept between calls is the page's `restore` geometry,
 * which toggle_maximize writes and the maximised query reads.
 */
#include <gdk/gdkx.h>

#include <array>
#include <cctype>

#include "shell/stdapi/handler.h"
#include "shell/stdapi/state.h"
#include "shell/stdapi/user_gate.h"
#include "shell/stdapi/window_geometry.h"

namespace korvalun::shell::stdapi {

// Both inner pairs start with a string, so the JSON library builds an object such as {"x": 3, "y":
// 4} and not an array of arrays.
nlohmann::json point(int x, int y) {
    return {{"x", x}, {"y", y}};
}
nlohmann::json extent(int width, int height) {
    return {{"width", width}, {"height", height}};
}

// Accepts null and answers JSON null, so callers can pass on what GDK returned without a check of
// their own.
nlohmann::json monitor_json(GdkMonitor* monitor) {
    if (monitor == nullptr)
        return nullptr;
    GdkRectangle g;
    GdkRectangle work;
    gdk_monitor_get_geometry(monitor, &g);
    gdk_monitor_get_workarea(monitor, &work);
    const char* model = gdk_monitor_get_model(monitor);
    const char* maker = gdk_monitor_get_manufacturer(monitor);
    std::string name = model != nullptr ? model : "";
    // Either part may be missing: maker "M" and model "X" give "M X", one alone gives just that,
    // and with neither the name is null.
    if (maker != nullptr)
        name = name.empty() ? maker : std::string(maker) + " " + name;
    // GDK gives the refresh rate in thousandths of a hertz: 59940 becomes 59.94. The division is
    // by a double, which keeps the fraction.
    return {{"name", name.empty() ? nlohmann::json(nullptr) : nlohmann::json(name)},
            {"position", point(g.x, g.y)},
            {"size", extent(g.width, g.height)},
            {"work_area",
             {{"position", point(work.x, work.y)}, {"size", extent(work.width, work.height)}}},
            {"scale_factor", gdk_monitor_get_scale_factor(monitor)},
            {"refresh_rate", gdk_monitor_get_refresh_rate(monitor) / 1000.0},
            {"primary", gdk_monitor_is_primary(monitor) != 0}};
}

Result<GtkWindow*> window_arg(Env& env, const nlohmann::json& args) {
    auto label = TRY(optional_string_arg(args, "window"));
    // The label is compared before the pointer is tested, so a foreign label gets its own error
    // even where there is no window.
    if (label && *label != env.window_label)
        return error("no window labelled \"" + *label + "\"");
    if (env.window == nullptr)
        return error("no window");
    return env.window;
}

namespace {

Result<GdkWindow*> gdk_window_arg(Env& env, const nlohmann::json& args) {
    auto* w = TRY(window_arg(env, args));
    // A GTK window has a GdkWindow only once it is realised. Queries about the frame, the screen
    // position or the state bits need it, whereas those through on_window work earlier.
    GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w));
    if (g == nullptr)
        return error("the window is not shown yet");
    return g;
}

using WindowQuery = nlohmann::json (*)(GtkWindow* window);

// The query is a template argument, not a captured value, so each instance is a plain function of
// the shape that sync takes in the table. The query itself can count on a window that is not null.
template <WindowQuery query>
Answer on_window(Env& env, const nlohmann::json& args) {
    auto* w = TRY(window_arg(env, args));
    return query(w);
}

// Maximising is the window manager's work. An X session without one (a kiosk, a bare X
// server) ignores the request, so there the shell does it itself: the window takes its
// monitor's work area and goes back to where it was on the next toggle (the page state's
// `restore`).

bool window_manager_maximizes(GtkWindow* w) {
#ifdef GDK_WINDOWING_X11
    GdkScreen* screen = gtk_window_get_screen(w);
    if (GDK_IS_X11_SCREEN(screen)) {
        // Window managers announce the hints they support on the root window. With none running
        // the hint is absent, and toggle_maximize takes over the work.
        return gdk_x11_screen_supports_net_wm_hint(
                   screen, gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT")) != 0;
    }
#else
    (void)w;
#endif
    // Displays other than X11, such as Wayland, are taken to maximise by themselves.
    return true;
}

// The saved geometry doubles as the flag: it is set while the shell's own maximising is in force
// and empty otherwise.
bool maximized_by_us(const Env& env) {
    return env.page->restore.has_value();
}

template <GdkWindowState flag>
Answer has_state(Env& env, const nlohmann::json& args) {
    auto* g = TRY(gdk_window_arg(env, args));
    // A window that the shell merely moved and resized has no maximised bit in its GDK state, so
    // the saved geometry has to answer for it.
    if (flag == GDK_WINDOW_STATE_MAXIMIZED && maximized_by_us(env))
        return true;
    return (gdk_window_get_state(g) & flag) != 0;
}

Answer list(Env& env, const nlohmann::json& /*args*/) {
    nlohmann::json out = nlohmann::json::array();
    // Without a window the answer is an empty list, not an error.
    if (env.window != nullptr)
        out.push_back(env.window_label);
    return out;
}

// The top left corner of the content area on the screen.
Answer inner_position(Env& env, const nlohmann::json& args) {
    auto* g = TRY(gdk_window_arg(env, args));
    int x = 0;
    int y = 0;
    gdk_window_get_origin(g, &x, &y);
    return point(x, y);
}

// The window with its frame (title bar and borders drawn by the window manager or by GTK).
Answer outer_position(Env& env, const nlohmann::json& args) {
    auto* g = TRY(gdk_window_arg(env, args));
    GdkRectangle r;
    gdk_window_get_frame_extents(g, &r);
    return point(r.x, r.y);
}

// Read from the same frame rectangle as outer_position, so the two together describe one box on
// the screen.
Answer outer_size(Env& env, const nlohmann::json& args) {
    auto* g = TRY(gdk_window_arg(env, args));
    GdkRectangle r;
    gdk_window_get_frame_extents(g, &r);
    return extent(r.width, r.height);
}

nlohmann::json inner_size(GtkWindow* w) {
    int width = 0;
    int height = 0;
    gtk_window_get_size(w, &width, &height);
    return extent(width, height);
}

nlohmann::json title(GtkWindow* w) {
    const char* t = gtk_window_get_title(w);
    // GTK gives null for a title that was never set; the page then gets an empty string.
    return t != nullptr ? t : "";
}

nlohmann::json theme(GtkWindow* w) {
    GtkSettings* settings = gtk_settings_get_for_screen(gtk_window_get_screen(w));
    gboolean prefer_dark = FALSE;
    g_autofree gchar* name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &name, nullptr);
    // The theme counts as dark by either sign: the application's preference, or "dark" anywhere in
    // the theme name in any case, so "Adwaita-dark" matches. The cast to unsigned char matters
    // because tolower is undefined for negative values, which bytes outside ASCII can be.
    std::string n = name != nullptr ? name : "";
    for (char& c : n)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return prefer_dark || n.find("dark") != std::string::npos ? "dark" : "light";
}

nlohmann::json scale_factor(GtkWindow* w) {
    return gtk_widget_get_scale_factor(GTK_WIDGET(w));
}
// The same test that the window.focus_changed event reports, so query and event agree.
nlohmann::json is_focused(GtkWindow* w) {
    return gtk_window_is_active(w) != 0;
}
// This is GTK's own visible flag: a minimised or covered window still answers true.
nlohmann::json is_visible(GtkWindow* w) {
    return gtk_widget_is_visible(GTK_WIDGET(w)) != 0;
}
nlohmann::json is_decorated(GtkWindow* w) {
    return gtk_window_get_decorated(w) != 0;
}
nlohmann::json is_resizable(GtkWindow* w) {
    return gtk_window_get_resizable(w) != 0;
}
nlohmann::json is_closable(GtkWindow* w) {
    return gtk_window_get_deletable(w) != 0;
}
nlohmann::json is_enabled(GtkWindow* w) {
    return gtk_widget_get_sensitive(GTK_WIDGET(w)) != 0;
}

// GTK has no separate switches for these: a window can be maximised when it can be resized,
// and minimised when it is an ordinary window (dialogs and utility windows go with theirs).
nlohmann::json is_maximizable(GtkWindow* w) {
    return gtk_window_get_resizable(w) != 0;
}
nlohmann::json is_minimizable(GtkWindow* w) {
    return gtk_window_get_type_hint(w) == GDK_WINDOW_TYPE_HINT_NORMAL;
}

// Gives its commands a definite answer, unlike the table rows that have no handler at all.
Answer mobile_only(Env& /*env*/, const nlohmann::json& /*args*/) {
    return error("not supported on this platform");
}

Answer current_monitor(Env& env, const nlohmann::json& args) {
    auto* g = TRY(gdk_window_arg(env, args));
    // For a window that spans two monitors GDK picks the one holding the larger part of it.
    return monitor_json(gdk_display_get_monitor_at_window(gdk_window_get_display(g), g));
}

// The display is reached through the GTK widget, so monitor queries built on this work before the
// window is shown.
Result<GdkDisplay*> display_of(Env& env) {
    if (env.window == nullptr)
        return error("no window");
    return gtk_widget_get_display(GTK_WIDGET(env.window));
}

Answer primary_monitor(Env& env, const nlohmann::json& /*args*/) {
    auto* d = TRY(display_of(env));
    // A display need not have a primary monitor; the answer is then null.
    return monitor_json(gdk_display_get_primary_monitor(d));
}

Answer available_monitors(Env& env, const nlohmann::json& /*args*/) {
    auto* d = TRY(display_of(env));
    nlohmann::json out = nlohmann::json::array();
    int n = gdk_display_get_n_monitors(d);
    for (int i = 0; i < n; ++i)
        out.push_back(monitor_json(gdk_display_get_monitor(d, i)));
    return out;
}

// Bounds on either side of zero, 16777216, that fit easily in an int.
constexpr std::int64_t max_coordinate = 1 << 24;

// Null when no monitor is there; GDK itself would answer the nearest one.
Answer monitor_from_point(Env& env, const nlohmann::json& args) {
    auto x = TRY(int_arg(args, "x", -max_coordinate, max_coordinate));
    auto y = TRY(int_arg(args, "y", -max_coordinate, max_coordinate));
    auto* d = TRY(display_of(env));
    int n = gdk_display_get_n_monitors(d);
    for (int i = 0; i < n; ++i) {
        GdkMonitor* m = gdk_display_get_monitor(d, i);
        GdkRectangle g;
        gdk_monitor_get_geometry(m, &g);
        // The right and lower edges are excluded so that neighbours do not overlap: with two
        // monitors 1920 wide side by side, x = 1920 belongs to the second. Where monitors mirror
        // each other, the first in GDK's order is answered.
        if (x >= g.x && x < g.x + g.width && y >= g.y && y < g.y + g.height) {
            return monitor_json(m);
        }
    }
    return nullptr;
}

Answer cursor_position(Env& env, const nlohmann::json& /*args*/) {
    // Where the pointer is on the rest of the screen is none of the page's business while
    // the user works in another window.
    auto* d = TRY(display_of(env));
    TRY(require_focus(env));
    GdkSeat* seat = gdk_display_get_default_seat(d);
    // A seat can lack a pointer, for example with touch input alone.
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr)
        return error("no pointer device");
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return point(x, y);
}

// Asks the window manager; the state changes when it has done so, so a query right after
// may still see the old state.
Answer toggle_maximize(Env& env, const nlohmann::json& args) {
    auto* w = TRY(window_arg(env, args));
    // Tested before the two paths part, so a window of fixed size is refused whether or not a
    // window manager is there.
    if (!gtk_window_get_resizable(w))
        return error("the window cannot be maximised");
    if (!window_manager_maximizes(w)) {
        GtkWindow* win = w;
        // A reference into the page state, so that the assignment and the reset below last until
        // the next call.
        std::optional<Geometry>& restore = env.page->restore;
        if (restore) {
            gtk_window_move(win, restore->x, restore->y);
            gtk_window_resize(win, restore->width, restore->height);
            restore.reset();
            return nullptr;
        }
        // This check comes before anything is saved. Were `restore` set first, a failed call would
        // leave the window reported as maximised.
        GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(win));
        if (g == nullptr)
            return error("the window is not shown yet");
        // Taken before the move, or the work area itself would be saved. A window of 800x600 at
        // 100, 50 is stored so, then fills a work area of, say, 1920x1040; the next toggle finds
        // the stored values, puts them back and clears them.
        Geometry before;
        gtk_window_get_position(win, &before.x, &before.y);
        gtk_window_get_size(win, &before.width, &before.height);
        restore = before;
        GdkRectangle area;
        gdk_monitor_get_workarea(gdk_display_get_monitor_at_window(gdk_window_get_display(g), g),
                                 &area);
        gtk_window_move(win, area.x, area.y);
        gtk_window_resize(win, area.width, area.height);
        return nullptr;
    }
    // Here the window manager remembers the old geometry, so `restore` is not touched.
    if (gtk_window_is_maximized(w)) {
        gtk_window_unmaximize(w);
    } else {
        gtk_window_maximize(w);
    }
    return nullptr;
}

// Among the rows with a handler, window.toggle_maximize is the one that changes the window; the
// others read. The rows from window.create on have a null handler.
constexpr auto rows = std::to_array<CommandRow>({
    {"window.list", CommandSet::windows, true, sync<list>},
    {"window.inner_position", CommandSet::windows, true, sync<inner_position>},
    {"window.outer_position", CommandSet::windows, true, sync<outer_position>},
    {"window.inner_size", CommandSet::windows, true, sync<on_window<inner_size>>},
    {"window.outer_size", CommandSet::windows, true, sync<outer_size>},
    {"window.title", CommandSet::windows, true, sync<on_window<title>>},
    {"window.theme", CommandSet::windows, true, sync<on_window<theme>>},
    {"window.scale_factor", CommandSet::windows, true, sync<on_window<scale_factor>>},
    {"window.is_focused", CommandSet::windows, true, sync<on_window<is_focused>>},
    {"window.is_visible", CommandSet::windows, true, sync<on_window<is_visible>>},
    {"window.is_maximized", CommandSet::windows, true, sync<has_state<GDK_WINDOW_STATE_MAXIMIZED>>},
    {"window.is_minimized", CommandSet::windows, true, sync<has_state<GDK_WINDOW_STATE_ICONIFIED>>},
    {"window.is_fullscreen", CommandSet::windows, true,
     sync<has_state<GDK_WINDOW_STATE_FULLSCREEN>>},
    {"window.is_decorated", CommandSet::windows, true, sync<on_window<is_decorated>>},
    {"window.is_resizable", CommandSet::windows, true, sync<on_window<is_resizable>>},
    {"window.is_maximizable", CommandSet::windows, true, sync<on_window<is_maximizable>>},
    {"window.is_minimizable", CommandSet::windows, true, sync<on_window<is_minimizable>>},
    {"window.is_closable", CommandSet::windows, true, sync<on_window<is_closable>>},
    {"window.is_enabled", CommandSet::windows, true, sync<on_window<is_enabled>>},
    {"window.is_always_on_top", CommandSet::windows, true, sync<has_state<GDK_WINDOW_STATE_ABOVE>>},
    {"window.activity_name", CommandSet::windows, true, sync<mobile_only>},
    {"window.scene_identifier", CommandSet::windows, true, sync<mobile_only>},
    {"window.current_monitor", CommandSet::windows, true, sync<current_monitor>},
    {"window.primary_monitor", CommandSet::windows, true, sync<primary_monitor>},
    {"window.available_monitors", CommandSet::windows, true, sync<available_monitors>},
    {"window.monitor_from_point", CommandSet::windows, true, sync<monitor_from_point>},
    {"window.cursor_position", CommandSet::windows, true, sync<cursor_position>},
    {"window.toggle_maximize", CommandSet::windows, true, sync<toggle_maximize>},
    {"window.create", CommandSet::windows, false, nullptr},
    {"window.close", CommandSet::windows, false, nullptr},
    {"window.destroy", CommandSet::windows, false, nullptr},
    {"window.set_position", CommandSet::windows, false, nullptr},
    {"window.set_size", CommandSet::windows, false, nullptr},
    {"window.set_min_size", CommandSet::windows, false, nullptr},
    {"window.set_max_size", CommandSet::windows, false, nullptr},
    {"window.set_title", CommandSet::windows, false, nullptr},
    {"window.show", CommandSet::windows, false, nullptr},
    {"window.hide", CommandSet::windows, false, nullptr},
    {"window.maximize", CommandSet::windows, false, nullptr},
    {"window.unmaximize", CommandSet::windows, false, nullptr},
    {"window.minimize", CommandSet::windows, false, nullptr},
    {"window.unminimize", CommandSet::windows, false, nullptr},
    {"window.set_fullscreen", CommandSet::windows, false, nullptr},
    {"window.set_focus", CommandSet::windows, false, nullptr},
    {"window.set_decorations", CommandSet::windows, false, nullptr},
    {"window.set_resizable", CommandSet::windows, false, nullptr},
    {"window.set_always_on_top", CommandSet::windows, false, nullptr},
    {"window.start_dragging", CommandSet::windows, false, nullptr},
});

}  // namespace

// The table is constant and static, so the span stays valid for the whole run.
std::span<const CommandRow> window_commands() {
    return rows;
}

}  // namespace korvalun::shell::stdapi
