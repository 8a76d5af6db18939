/*
 * Limits notifications by tokens: offer() spends one to show a notification at once, or else
 * queues or drops it, and take_due() spends them on the front of the queue. Tokens come only from
 * refill(), which turns the time the caller passes in into whole intervals earned.
 */
#include "shell/core/notification_pace.h"

#include <algorithm>

namespace korvalun::shell {

NotificationPace::NotificationPace(NotificationPaceLimits limits)
    : m_limits(limits), m_tokens(limits.burst) {
    // refill() divides by the interval, so it must be at least 1.
    m_limits.interval_ms = std::max<std::int64_t>(1, m_limits.interval_ms);
}

void NotificationPace::refill(std::int64_t now_ms) {
    if (!m_since_ms || now_ms < *m_since_ms) {
        // A clock that went back restarts the count rather than granting a burst.
        m_since_ms = now_ms;
        return;
    }
    const std::int64_t earned = (now_ms - *m_since_ms) / m_limits.interval_ms;
    if (earned <= 0) {
        return;
    }
    const auto room = static_cast<std::int64_t>(m_limits.burst - m_tokens);
    // A full count drops the leftover time, so a long quiet while never earns more than the burst.
    // Otherwise the remainder is kept: at 1000 ms an interval, 2500 ms with no tokens gives 2 and
    // leaves 500 ms running.
    if (earned >= room) {
        m_tokens = m_limits.burst;
        m_since_ms = now_ms;
    } else {
        m_tokens += static_cast<std::size_t>(earned);
        *m_since_ms += earned * m_limits.interval_ms;
    }
}

NotificationPace::Offer NotificationPace::offer(std::uint64_t key, const std::string& tag,
                                                std::int64_t now_ms) {
    // Looked up before the queue's limit and without spending a token, so a replacement works in a
    // full queue too.
    if (!tag.empty()) {
        const auto same = std::find_if(m_waiting.begin(), m_waiting.end(),
                                       [&](const Waiting& w) { return w.tag == tag; });
        if (same != m_waiting.end()) {
            const std::uint64_t old = same->key;
            same->key = key;  // keeps its place: the page replaced it, it did not queue anew
            return {Verdict::wait, old};
        }
    }
    refill(now_ms);
    // While others wait, a new one queues even if a token is there, so it cannot overtake them.
    if (m_waiting.empty() && m_tokens > 0) {
        --m_tokens;
        return {Verdict::show, std::nullopt};
    }
    if (m_waiting.size() < m_limits.queue) {
        m_waiting.push_back({key, tag});
        return {Verdict::wait, std::nullopt};
    }
    return {Verdict::drop, std::nullopt};
}

std::vector<std::uint64_t> NotificationPace::take_due(std::int64_t now_ms) {
    refill(now_ms);
    std::vector<std::uint64_t> due;
    while (m_tokens > 0 && !m_waiting.empty()) {
        due.push_back(m_waiting.front().key);
        m_waiting.pop_front();
        --m_tokens;
    }
    return due;
}

std::optional<std::int64_t> NotificationPace::wait_ms(std::int64_t now_ms) {
    if (m_waiting.empty()) {
        return std::nullopt;
    }
    refill(now_ms);
    if (m_tokens > 0) {
        return 0;
    }
    // refill() has given m_since_ms a value by now. Last counted at 5000, interval 1000, now 5300:
    // 700 ms to go.
    return std::max<std::int64_t>(0, *m_since_ms + m_limits.interval_ms - now_ms);
}

bool NotificationPace::withdraw(std::uint64_t key) {
    const auto found = std::find_if(m_waiting.begin(), m_waiting.end(),
                                    [&](const Waiting& w) { return w.key == key; });
    if (found == m_waiting.end()) {
        return false;
    }
    m_waiting.erase(found);
    return true;
}

}  // namespace korvalun::shell
