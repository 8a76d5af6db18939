#pragma once

// The lock's and the preferences' decisions, as plain values: when the window locks by
// itself, how long a wrong password waits, what the preferences file holds, and when a
// public computer's session is forgotten.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvalun::shell {

// How long without the user's input before the window locks by itself. Off until the user
// chooses: a lock that comes unasked would only surprise.
enum class LockAfter { never, minutes_5, minutes_15, minutes_60 };

// The name the preferences file uses ("never", "5", "15", "60"); nothing for any other text.
[[nodiscard]] std::optional<LockAfter> parse_lock_after(std::string_view text);
[[nodiscard]] std::string_view lock_after_name(LockAfter after);
// Seconds without input; 0 for never.
[[nodiscard]] std::int64_t lock_after_seconds(LockAfter after);

struct Preferences {
    LockAfter lock_after = LockAfter::never;
    // Notifications show only that there is one, never the page's title or text, also while
    // the window is unlocked and shown.
    bool notification_text_hidden = false;
    // A public computer: nothing of a session is kept on disk (the web data lives in memory
    // only, no state file of the session is written), and the session is forgotten when the
    // window closes or after `forget_after` without input, whichever comes first.
    bool public_computer = false;
    LockAfter forget_after = LockAfter::never;

    bool operator==(const Preferences&) const = default;
};

inline constexpr std::string_view preferences_file_name = "preferences.json";

// Reads the file's text. Nothing when it is not a preferences file at all (the caller keeps
// it aside and starts from the defaults); a single value that is unknown (written by a newer
// version, or edited by hand) falls back to its own default and keeps the rest.
[[nodiscard]] std::optional<Preferences> parse_preferences(std::string_view text);
[[nodiscard]] std::string preferences_text(const Preferences& preferences);

// What becomes of a public computer's session after `idle_seconds` without input, when it is
// forgotten after `limit` seconds (0: only when the window closes): it goes on, a notice
// says it will be forgotten in `seconds_left` (from half a minute before, or half the time
// when that is shorter), or it is forgotten now.
struct SessionIdle {
    enum class Step { go_on, warn, forget };
    Step step = Step::go_on;
    std::int64_t seconds_left = 0;

    bool operator==(const SessionIdle&) const = default;
};
[[nodiscard]] SessionIdle public_session_idle(std::int64_t idle_seconds, std::int64_t limit);

// How long the unlock waits before it takes the next password, after `failures` wrong ones
// in a row: nothing before the first, then doubling from one second, up to half a minute.
// Someone trying passwords at the keyboard gets slower and slower; the user who mistyped
// once hardly notices.
[[nodiscard]] std::int64_t unlock_delay_ms(int failures);

}  // namespace korvalun::shell
