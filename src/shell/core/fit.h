#pragma once

// The window's first size on a small or scaled screen: the configured size, made smaller
// where the screen's work area is smaller, never below the window's minimum.
#include <optional>

#include "shell/core/context.h"

namespace korvalun::shell {

// All sizes in logical pixels (what the toolkit calls application pixels, after the scale
// factor). An area without a usable size leaves the wanted size as it is.
[[nodiscard]] Size fit_to_area(Size wanted, const std::optional<Size>& minimum, Size area);

}  // namespace korvalun::shell
