#pragma once

// Whether the program's widgets and the page go dark: what the desktop says it prefers, read
// from the desktop portal or GNOME's own setting, turned into the one GTK setting that both
// the toolkit and the web engine follow.
#include <cstdint>
#include <optional>
#include <string_view>

namespace korvalun::shell {

enum class ColorScheme { no_preference, prefer_dark, prefer_light };

// The portal's org.freedesktop.appearance color-scheme: 1 dark, 2 light, 0 and any value a
// newer portal may add mean no preference.
[[nodiscard]] ColorScheme scheme_from_portal(std::uint32_t value);

// GNOME's org.gnome.desktop.interface color-scheme: "prefer-dark", "prefer-light", "default".
[[nodiscard]] ColorScheme scheme_from_gnome(std::string_view value);

// The value to give GTK's gtk-application-prefer-dark-theme, or nullopt to leave it alone.
// A GTK_THEME the user set names the theme and its variant itself and is never overridden;
// without a preference the value GTK started with (the user's settings.ini) comes back.
[[nodiscard]] std::optional<bool> prefer_dark_setting(ColorScheme scheme, bool gtk_theme_set,
                                                      bool started_with);

}  // namespace korvalun::shell
