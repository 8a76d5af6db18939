#pragma once

#include "shell/core/context.h"

namespace korvalun::shell {

// The work area (the screen without panels and docks) of the monitor a new window opens on,
// in application pixels; {0, 0} when the display does not say.
[[nodiscard]] Size work_area();

}  // namespace korvalun::shell
