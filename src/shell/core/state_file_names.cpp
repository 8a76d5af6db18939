/*
 * Decides by name alone whether a folder entry is a given state file or one of the copies kept
 * beside it.
 */
#include "shell/core/state_file_names.h"

#include <algorithm>

namespace korvalun::shell {

bool is_state_file_copy(std::string_view entry, std::string_view name) {
    if (name.empty() || !entry.starts_with(name)) {
        return false;
    }
    std::string_view rest = entry.substr(name.size());
    if (rest.empty() || rest == ".new" || rest == ".damaged") {
        return true;
    }
    constexpr std::string_view numbered = ".damaged.";
    if (!rest.starts_with(numbered)) {
        return false;
    }
    rest.remove_prefix(numbered.size());
    // At least one digit must follow: ".damaged.12" matches, ".damaged." and ".damaged.1a" do not.
    return !rest.empty() &&
           std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace korvalun::shell
