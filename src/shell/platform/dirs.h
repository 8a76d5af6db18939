#pragma once

#include <string>
#include <string_view>

#include "support/error.h"

namespace korvalun::shell {

// The application's data and cache directories: the XDG data and cache homes joined with
// the identifier.
[[nodiscard]] Result<std::string> app_data_dir(std::string_view identifier);
[[nodiscard]] Result<std::string> app_cache_dir(std::string_view identifier);

}  // namespace korvalun::shell
