#pragma once

// What the find bar says about the matches of the text searched.
#include <string>

namespace korvalun::shell {

// The engine counts at most this many matches; past it, it says so rather than a number.
inline constexpr unsigned max_counted_matches = 1000;

// "No matches", "1 match", "12 matches", and "More than 1,000 matches" for any count above
// the most the engine counts (it reports those as the largest unsigned number).
[[nodiscard]] std::string match_count_text(unsigned matches);

}  // namespace korvalun::shell
