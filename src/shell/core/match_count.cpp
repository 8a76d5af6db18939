#include "shell/core/match_count.h"

namespace korvalun::shell {
namespace {

// Thousands apart with commas, as the rest of the program's English texts write numbers.
std::string grouped(unsigned number) {
    std::string digits = std::to_string(number);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    }
    return digits;
}

}  // namespace

std::string match_count_text(unsigned matches) {
    if (matches == 0) {
        return "No matches";
    }
    if (matches == 1) {
        return "1 match";
    }
    if (matches > max_counted_matches) {
        return "More than " + grouped(max_counted_matches) + " matches";
    }
    return grouped(matches) + " matches";
}

}  // namespace korvalun::shell
