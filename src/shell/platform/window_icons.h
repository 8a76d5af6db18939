#pragma once

// The window's icon at every size there is, so that a title bar, a task switcher or a dock
// each takes the one it shows instead of scaling a single small picture.
#include <gtk/gtk.h>

#include <cstdint>
#include <vector>

namespace korvalun::shell {

// Sets icon and the PNG files of more sizes as the window's icon list. A file that does not
// decode is left out; the given icon is always there.
void set_window_icons(GtkWindow* window, GdkPixbuf* icon,
                      const std::vector<std::vector<std::uint8_t>>& more_sizes);

}  // namespace korvalun::shell
