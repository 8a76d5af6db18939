#pragma once

#include "support/error.h"

namespace korvalun::shell {

// After the toolkit has started: on a Wayland display, makes the socket setting one the engine
// can use, or says why none will do.
[[nodiscard]] Result<void> use_wayland_socket_the_engine_reaches();

}  // namespace korvalun::shell
