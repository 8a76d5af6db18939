#include "shell/stdapi/state.h"
#include "shell/stdapi/window_geometry.h"

namespace korvalun::shell::stdapi {

namespace {

void on_active(GObject* object, GParamSpec* /*property*/, gpointer data) noexcept {
    try {
        auto& page = *static_cast<WebviewState*>(data);
        GtkWindow* window = GTK_WINDOW(object);
        emit_to_page(
            page, "window.focus_changed",
            {{"window", page.window_label}, {"focused", gtk_window_is_active(window) != 0}});
    } catch (...) {
        // Dropped: an event that cannot be built must not take the window down.
    }
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) noexcept {
    try {
        auto& page = *static_cast<WebviewState*>(data);
        // The last geometry reported: a configure event that changes nothing raises nothing.
        Geometry& last = page.reported;
        GtkWindow* window = GTK_WINDOW(widget);
        if (event->x != last.x || event->y != last.y) {
            last.x = event->x;
            last.y = event->y;
            emit_to_page(page, "window.moved",
                         {{"window", page.window_label}, {"position", point(last.x, last.y)}});
        }
        if (event->width != last.width || event->height != last.height) {
            last.width = event->width;
            last.height = event->height;
            int width = 0;
            int height = 0;
            gtk_window_get_size(window, &width, &height);
            emit_to_page(page, "window.resized",
                         {{"window", page.window_label}, {"size", extent(width, height)}});
        }
    } catch (...) {
    }
    return FALSE;  // the window handles the event as usual
}

}  // namespace

void watch_window(WebviewState& state) {
    if (state.window == nullptr || state.window_watched)
        return;
    state.window_watched = true;
    // Taken off the window with everything else of the page's when the window goes (detach).
    g_signal_connect(state.window, "notify::is-active", G_CALLBACK(on_active), &state);
    g_signal_connect(state.window, "configure-event", G_CALLBACK(on_configure), &state);
}

}  // namespace korvalun::shell::stdapi
