#include "shell/platform/wayland_setup.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "shell/core/wayland_socket.h"

namespace korvalun::shell {

Result<void> use_wayland_socket_the_engine_reaches() {
#ifdef GDK_WINDOWING_WAYLAND
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_WAYLAND_DISPLAY(display)) {
        return {};
    }
    const auto socket =
        check_wayland_socket(g_getenv("WAYLAND_DISPLAY"), g_getenv("XDG_RUNTIME_DIR"));
    if (socket.error) {
        return fail(*socket.error);
    }
    if (socket.use) {
        // The toolkit is connected already; the engine's processes start later and read this.
        g_setenv("WAYLAND_DISPLAY", socket.use->c_str(), TRUE);
    }
#endif
    return {};
}

}  // namespace korvalun::shell
