#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/shell.h"
#include "support/error.h"
#include "url/url.h"

// The link policy of the one application window: pages of the trusted origin stay inside it,
// web, mail and telephone links go to the desktop's default application, everything else is
// refused.
namespace korvalun::external_links {

inline constexpr std::string_view log_target = "app_lib::external_links";

// How often the desktop may be asked to open something: a few launches at once, then one more
// for each second that passes. A user who follows links one after another never meets it; a
// page that turns one press (or a held key) into many launches gets a few.
class LaunchBudget {
  public:
    static constexpr int burst = 5;
    static constexpr std::int64_t refill_us = 1'000'000;
    // Takes one launch from the budget at the given time (monotonic microseconds); false when
    // none is left.
    [[nodiscard]] bool take(std::int64_t now_us);

  private:
    int m_left = burst;
    std::optional<std::int64_t> m_since;
};

// How an accepted address leaves the program. `spawn` queues a job on the blocking pool and
// returns at once (false when the pool no longer takes work); `open` hands the address to the
// desktop and may block; `clock` is monotonic microseconds for `budget`, which every handler
// made from one launcher shares. Tests put fakes here; `default_launcher` is the real one.
struct Launcher {
    std::function<bool(std::function<void()>)> spawn;
    std::function<Result<void>(const std::string&)> open;
    std::function<std::int64_t()> clock;
    std::shared_ptr<LaunchBudget> budget = std::make_shared<LaunchBudget>();
};

[[nodiscard]] Launcher default_launcher();

// True when the URL belongs inside the window: its origin is the trusted origin and it
// carries no credentials. Any path of the trusted origin counts.
[[nodiscard]] bool is_internal(const url::Url& target, const url::Origin& trusted);

// Hands an "http", "https", "mailto" or "tel" address without credentials to the desktop on a
// blocking job and returns without waiting; records every other address as blocked. Only the
// user's own act launches anything, and only within the launcher's budget; a "mailto" address
// leaves without the fields that would have a mail program attach local files.
void open(const url::Url& target, shell::Initiator initiator, const Launcher& launcher);
void open(const url::Url& target, shell::Initiator initiator);

// The text handed to the desktop for an accepted address: its serialisation, except that a
// "mailto" address loses every header field named "attach" or "attachment" (in any letter
// case, percent-encoded or not); the rest of it is left exactly as it was.
[[nodiscard]] std::string handed_on_text(const url::Url& target);

// Lets internal targets through and sends every other one to `open`, cancelling it.
[[nodiscard]] shell::NavigationHandler make_navigation_handler(url::Origin trusted,
                                                               Launcher launcher);
[[nodiscard]] shell::NavigationHandler make_navigation_handler(url::Origin trusted);

// The program never opens a second window: every request goes to `open`, hosted pages
// included, and is denied.
[[nodiscard]] shell::NewWindowHandler make_new_window_handler(Launcher launcher);
[[nodiscard]] shell::NewWindowHandler make_new_window_handler();

}  // namespace korvalun::external_links
