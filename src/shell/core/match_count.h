#pragma once

// What the find bar says about the matches of the text searched.
#include <string>

namespace korvalun::shell {

// The engine counts at most this many matches; past it, it says so rather than a number.
inline constexpr unsigned max_counted_matches = 1000;

// "No matches", "1 match", "12 matches", and "More than 1,000 matches" for any count above
// the most the engine counts (it reports those as the largest unsigned number).
[[nodiscard]] std::string match_count_text(unsigned matches);

// Which match is the current one as the find bar goes through them, and what the bar says
// of it: "3 of 11". The engine tells only that it found a match and, apart, how many there
// are; a new search starts at the top of the page, so the first found is the first match,
// and each step after it is one on or one back, round the ends.
class MatchCursor {
  public:
    enum class Step { first, next, previous };

    // The find bar asked the engine for this; what it finds next is where the step led.
    void ask(Step step) {
        m_step = step;
        m_searching = step == Step::first;
    }
    void found();
    void not_found();
    // How many there are; above max_counted_matches, more than the engine counts.
    void counted(unsigned matches);
    // Nothing searched.
    void clear();

    [[nodiscard]] unsigned current() const { return m_current; }
    // "3 of 11", "3 of more than 1,000"; the count alone while none is current.
    [[nodiscard]] std::string text() const;

  private:
    Step m_step = Step::first;
    unsigned m_current = 0;  // from 1; 0 for none
    unsigned m_total = 0;
    bool m_counted = false;
    // A new search is under way: nothing is said until it found its first match or none,
    // not a count that is gone again a moment later.
    bool m_searching = false;
};

}  // namespace korvalun::shell
