/*
 * Reduces the environment and, on Wayland, the compositor's preference to plain facts, then leaves
 * the choice to title_bar_for.
 */
#include "shell/platform/title_bar_probe.h"

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace korvalun::shell {

TitleBar desktop_title_bar(GdkDisplay* display) {
    const char* csd = g_getenv("GTK_CSD");
    const char* desktop = g_getenv("XDG_CURRENT_DESKTOP");
    TitleBarFacts facts{csd != nullptr ? csd : "", desktop != nullptr ? desktop : "", false, false};
#ifdef GDK_WINDOWING_WAYLAND
    // With a null display or another backend both Wayland facts stay false.
    if (display != nullptr && GDK_IS_WAYLAND_DISPLAY(display)) {
        facts.wayland = true;
        facts.compositor_prefers_ssd = gdk_wayland_display_prefers_ssd(display) != FALSE;
    }
#else
    (void)display;
#endif
    return title_bar_for(facts);
}

}  // namespace korvalun::shell
