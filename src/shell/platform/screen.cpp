#include "shell/platform/screen.h"

#include <gtk/gtk.h>

namespace korvalun::shell {

Size work_area() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) {
        return {};
    }
    // A new window is centred on the primary monitor; without one, on the first.
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    if (monitor == nullptr) {
        return {};
    }
    GdkRectangle area{};
    // In application pixels: at scale 2 a 1920x1080 screen has room for 960x540.
    gdk_monitor_get_workarea(monitor, &area);
    return {area.width, area.height};
}

}  // namespace korvalun::shell
