#pragma once

#include <optional>

#include "shell/core/fit.h"

namespace korvalun::shell {

// The window's first size fitted to the work area (the screen without panels and docks) of the
// monitor the window opens on, read from the toolkit's display.
[[nodiscard]] Size fit_to_screen(Size wanted, const std::optional<Size>& minimum);

}  // namespace korvalun::shell
