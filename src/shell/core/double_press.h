#pragma once

#include <cstdint>

namespace korvalun::shell {

// Two presses of the same key in quick succession, as people learn "Escape Escape" to leave a
// page at once. A key held down repeats on its own and is not a second press.
class DoublePress {
  public:
    // How close the second press must follow the first.
    static constexpr std::int64_t within_us = std::int64_t{600} * 1000;

    // A press at now_us (monotonic microseconds); true when it is the second of a pair, which
    // then starts over. `repeat` marks the key's own auto-repeat.
    [[nodiscard]] bool press(std::int64_t now_us, bool repeat);
    // Another key came between: the next press is a first one.
    void interrupt() { m_first_us = 0; }

  private:
    std::int64_t m_first_us = 0;
};

}  // namespace korvalun::shell
