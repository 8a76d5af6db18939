/*
 * Reduces two encodings of the desktop's preference, a number and a string, to one ColorScheme,
 * from which prefer_dark_setting derives the toolkit's value.
 */
#include "shell/core/color_scheme.h"

namespace korvalun::shell {

ColorScheme scheme_from_portal(std::uint32_t value) {
    switch (value) {
        case 1:
            return ColorScheme::prefer_dark;
        case 2:
            return ColorScheme::prefer_light;
        default:
            return ColorScheme::no_preference;
    }
}

ColorScheme scheme_from_gnome(std::string_view value) {
    if (value == "prefer-dark") {
        return ColorScheme::prefer_dark;
    }
    if (value == "prefer-light") {
        return ColorScheme::prefer_light;
    }
    // The match is exact and case-sensitive, so "default", an empty string and unknown words all
    // end here.
    return ColorScheme::no_preference;
}

std::optional<bool> prefer_dark_setting(ColorScheme scheme, bool gtk_theme_set, bool started_with) {
    if (gtk_theme_set) {
        return std::nullopt;
    }
    switch (scheme) {
        case ColorScheme::prefer_dark:
            return true;
        case ColorScheme::prefer_light:
            return false;
        // Leaves the switch rather than returning, so no preference falls to started_with.
        case ColorScheme::no_preference:
            break;
    }
    return started_with;
}

}  // namespace korvalun::shell
