#pragma once

// Following the desktop's light or dark style while the program runs.
#include <gio/gio.h>

#include "shell/core/color_scheme.h"
#include "shell/platform/gobject_ptr.h"

namespace korvalun::shell {

// Reads the desktop portal's org.freedesktop.appearance color-scheme and follows its
// SettingChanged signal; where no portal answers, GNOME's org.gnome.desktop.interface
// color-scheme (when that schema is installed) and its changes. Each value reaches GTK's
// gtk-application-prefer-dark-theme, which the program's widgets and the web engine's
// prefers-color-scheme both follow. Nothing here waits on the bus: the reads are asynchronous.
class ColorSchemeWatch {
  public:
    ColorSchemeWatch();
    ~ColorSchemeWatch();
    ColorSchemeWatch(const ColorSchemeWatch&) = delete;
    ColorSchemeWatch& operator=(const ColorSchemeWatch&) = delete;

    // Entry points of the asynchronous steps; public so the C callbacks can reach them.
    void bus_ready(GDBusConnection* bus);
    void read_older_portal();
    void portal_answered(GVariant* value);
    void portal_failed();
    void apply(ColorScheme scheme);
    void follow_gnome_setting();

  private:
    GObjectPtr<GCancellable> m_cancel;
    GObjectPtr<GDBusConnection> m_bus;
    guint m_portal_signal = 0;
    GObjectPtr<GSettings> m_gnome;
    bool m_gtk_theme_set = false;
    bool m_started_dark = false;
};

}  // namespace korvalun::shell
