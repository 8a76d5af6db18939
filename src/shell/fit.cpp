#include "shell/fit.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace korvalun::shell {

Size fit_to_area(Size wanted, const std::optional<Size>& minimum, Size area) {
    auto fit = [](int want, int room, int least) {
        if (room <= 0) {
            return want;
        }
        // The minimum wins over the room: the user can still move a window that spills a
        // little, but cannot use one smaller than the page was made for.
        return std::max(std::min(want, room), std::min(want, least));
    };
    return {fit(wanted.width, area.width, minimum ? minimum->width : 0),
            fit(wanted.height, area.height, minimum ? minimum->height : 0)};
}

Size fit_to_screen(Size wanted, const std::optional<Size>& minimum) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) {
        return wanted;
    }
    // A new window is centred on the primary monitor; without one, on the first.
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    if (monitor == nullptr) {
        return wanted;
    }
    GdkRectangle area{};
    // In application pixels: at scale 2 a 1920x1080 screen has room for 960x540.
    gdk_monitor_get_workarea(monitor, &area);
    return fit_to_area(wanted, minimum, {area.width, area.height});
}

}  // namespace korvalun::shell
