#pragma once

// The names a state file of the program goes by in its folder: itself, the new text being
// written (".new") and the copies set aside as damaged (".damaged", ".damaged.1", …).
#include <string_view>

namespace korvalun::shell {

// True when entry (a name in the folder) is the state file called name or one of its copies.
[[nodiscard]] bool is_state_file_copy(std::string_view entry, std::string_view name);

}  // namespace korvalun::shell
