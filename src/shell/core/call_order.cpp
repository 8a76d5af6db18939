#include "shell/core/call_order.h"

#include <algorithm>
#include <utility>

namespace korvalun::shell {

CallOrder::Ticket CallOrder::arrive() {
    const Ticket ticket = m_next++;
    m_line.push_back(Place{ticket, {}});
    return ticket;
}

void CallOrder::ready(Ticket ticket, Step step) {
    // Places are handed out in rising order and leave only from the front, so the line stays
    // sorted by ticket.
    auto place = std::ranges::lower_bound(m_line, ticket, {}, &Place::ticket);
    if (place == m_line.end() || place->ticket != ticket || !step) {
        return;
    }
    place->step = std::move(step);
    // A step may itself spin the main loop (a modal dialog), in which later calls arrive,
    // become ready or the document goes; so each step leaves the line before it runs, and
    // the front is looked at afresh after it.
    while (!m_line.empty() && m_line.front().step) {
        Step next = std::move(m_line.front().step);
        m_line.pop_front();
        try {
            next();
        } catch (...) {
            // A step answers its own call; one that failed must not hold up the calls behind
            // it, which would then never be handled.
        }
    }
}

void CallOrder::clear() {
    // Moved out first: a dropped step's destructor may answer its call, and that answer must
    // not find the line half cleared.
    std::deque<Place> dropped;
    dropped.swap(m_line);
}

}  // namespace korvalun::shell
