#pragma once

// The order in which one document's calls are handled. A page's later call must never
// overtake an earlier one: a page that writes a record and then reads it back relies on the
// write having been handled first. Most calls are read and handled at once, as they arrive;
// a large one is read elsewhere, and every call that arrives after it waits here until it
// has been handled.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

namespace korvalun::shell {

class CallOrder {
  public:
    using Ticket = std::uint64_t;
    using Step = std::move_only_function<void()>;

    // A call arrived: its place in the line, which it keeps until its step has run.
    [[nodiscard]] Ticket arrive();
    // The call with this place has been read: its step runs once every call before it has
    // run its own, so at once when none is waiting, and then every later call that was only
    // waiting for this one. A place no longer in the line (its document went) runs nothing;
    // its step is dropped unrun.
    void ready(Ticket ticket, Step step);
    // The document went: every call still in the line is dropped, its step unrun.
    void clear();
    // True while any call is in the line: a new call must then take its place behind them.
    [[nodiscard]] bool waiting() const { return !m_line.empty(); }
    [[nodiscard]] std::size_t size() const { return m_line.size(); }

  private:
    struct Place {
        Ticket ticket;
        Step step;  // empty while the call is still being read
    };
    std::deque<Place> m_line;
    Ticket m_next = 1;
};

}  // namespace korvalun::shell
