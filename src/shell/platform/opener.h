#pragma once

#include <string>

#include "support/error.h"

namespace korvalun::shell {

// Opens an address with the user's default application for it (GIO, never a shell). May
// block for a while: call it only from the blocking pool.
[[nodiscard]] Result<void> open_with_default_app(const std::string& address);

}  // namespace korvalun::shell
