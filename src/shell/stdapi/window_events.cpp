#include "shell/stdapi/state.h"
#include "shell/stdapi/window_geometry.h"

namespace korvalun::shell::stdapi {

namespace {

constexpr const char* watch_key = "korvalun-stdapi-watch";

// The last geometry reported, so that a configure event that changes nothing raises nothing.
struct Watch {
    std::string label;
    int x = 0, y = 0, width = 0, height = 0;
};

void on_active(GObject* object, GParamSpec* /*property*/, gpointer data) noexcept {
    try {
        auto* w = static_cast<Watch*>(data);
        GtkWindow* window = GTK_WINDOW(object);
        emit_application_event(
            window, "window.focus_changed",
            {{"window", w->label}, {"focused", gtk_window_is_active(window) != 0}});
    } catch (...) {
        // Dropped: an event that cannot be built must not take the window down.
    }
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) noexcept {
    try {
        auto* w = static_cast<Watch*>(data);
        GtkWindow* window = GTK_WINDOW(widget);
        if (event->x != w->x || event->y != w->y) {
            w->x = event->x;
            w->y = event->y;
            emit_application_event(window, "window.moved",
                                   {{"window", w->label}, {"position", point(w->x, w->y)}});
        }
        if (event->width != w->width || event->height != w->height) {
            w->width = event->width;
            w->height = event->height;
            int width = 0;
            int height = 0;
            gtk_window_get_size(window, &width, &height);
            emit_application_event(window, "window.resized",
                                   {{"window", w->label}, {"size", extent(width, height)}});
        }
    } catch (...) {
    }
    return FALSE;  // the window handles the event as usual
}

void free_watch(gpointer data) noexcept {
    delete static_cast<Watch*>(data);
}

}  // namespace

void watch_window(GtkWindow* window, const std::string& label) {
    if (g_object_get_data(G_OBJECT(window), watch_key) != nullptr)
        return;
    auto* w = new Watch{label};
    // The window owns the watch: both go together, and so do the signal connections.
    g_object_set_data_full(G_OBJECT(window), watch_key, w, free_watch);
    g_signal_connect(window, "notify::is-active", G_CALLBACK(on_active), w);
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), w);
}

}  // namespace korvalun::shell::stdapi
