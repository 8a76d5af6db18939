#pragma once

#include <string>
#include <string_view>

#include "support/error.h"

// Checks of what the engine takes from the environment at start-up. The engine asserts and
// dies when its folders or the display's authority file cannot be used; these find the same
// faults first and say which path is wrong and how.
namespace korvalun::shell {

// A folder that the program must be able to use (`what` names it in the report): it is a
// folder the user may write into, or it does not exist yet and its nearest existing parent
// is such a folder.
[[nodiscard]] Result<void> check_usable_folder(const std::string& path, std::string_view what);

// The application's data and cache folders.
[[nodiscard]] Result<void> check_folders(std::string_view identifier);

// The display's authority file (XAUTHORITY), when one is named.
[[nodiscard]] Result<void> check_display_authority();

}  // namespace korvalun::shell
