#pragma once

// What the desktop says about who draws the window's title bar, read from the environment
// and the display and decided by title_bar_for.
#include <gdk/gdk.h>

#include "shell/core/title_bar.h"

namespace korvalun::shell {

[[nodiscard]] TitleBar desktop_title_bar(GdkDisplay* display);

}  // namespace korvalun::shell
