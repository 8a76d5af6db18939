#pragma once

// How fast a page's notifications reach the desktop. A page that may notify once may notify
// a thousand times a second, and each one is a bubble the user has to see go by: a few go out
// at once, then one each interval; more wait in a short queue, and past that a new one is
// dropped. A notification with the tag of one still waiting takes its place in the queue, as
// the page meant it to replace that one.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace korvalun::shell {

struct NotificationPaceLimits {
    std::size_t burst = 3;            // shown at once after a quiet while
    std::int64_t interval_ms = 1000;  // then one more each interval
    std::size_t queue = 8;            // waiting at most
};

class NotificationPace {
  public:
    enum class Verdict { show, wait, drop };
    struct Offer {
        Verdict verdict = Verdict::drop;
        // A waiting notification of the same tag that this one replaced: it is shown never.
        std::optional<std::uint64_t> replaced;
    };

    explicit NotificationPace(NotificationPaceLimits limits = {});

    // A new notification (key: the caller's, tag: the page's, empty for none) at now_ms.
    [[nodiscard]] Offer offer(std::uint64_t key, const std::string& tag, std::int64_t now_ms);
    // The waiting ones that may be shown now, oldest first; they leave the queue.
    [[nodiscard]] std::vector<std::uint64_t> take_due(std::int64_t now_ms);
    // How long until the next waiting one may be shown; nothing when none waits.
    [[nodiscard]] std::optional<std::int64_t> wait_ms(std::int64_t now_ms);
    // The page took back one still waiting; false when it was not waiting.
    bool withdraw(std::uint64_t key);
    [[nodiscard]] std::size_t waiting() const { return m_waiting.size(); }

  private:
    void refill(std::int64_t now_ms);

    struct Waiting {
        std::uint64_t key;
        std::string tag;
    };
    NotificationPaceLimits m_limits;
    std::size_t m_tokens;
    std::optional<std::int64_t> m_since_ms;  // when the tokens were last counted
    std::deque<Waiting> m_waiting;
};

}  // namespace korvalun::shell
