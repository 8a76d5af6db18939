/*
 * Cuts the list at its commas, one entry at a time, and compares whole entries.
 */
#include "shell/core/part_list.h"

namespace korvalun::shell {

bool names_part(std::string_view list, std::string_view part) {
    // An empty part would otherwise match an empty entry, as in "a,,b".
    if (part.empty()) {
        return false;
    }
    while (true) {
        const std::size_t end = list.find(',');
        if (list.substr(0, end) == part) {
            return true;
        }
        if (end == std::string_view::npos) {
            return false;
        }
        list.remove_prefix(end + 1);
    }
}

}  // namespace korvalun::shell
