#pragma once

#include <functional>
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

// How an accepted address leaves the program. `spawn` queues a job on the blocking pool and
// returns at once (false when the pool no longer takes work); `open` hands the address to the
// desktop and may block. Tests put a fake here; `default_launcher` is the real one.
struct Launcher {
    std::function<bool(std::function<void()>)> spawn;
    std::function<Result<void>(const std::string&)> open;
};

[[nodiscard]] Launcher default_launcher();

// True when the URL belongs inside the window: its origin is the trusted origin and it
// carries no credentials. Any path of the trusted origin counts.
[[nodiscard]] bool is_internal(const url::Url& target, const url::Origin& trusted);

// Hands an "http", "https", "mailto" or "tel" address without credentials to the desktop on a
// blocking job and returns without waiting; records every other address as blocked.
void open(const url::Url& target, const Launcher& launcher);
void open(const url::Url& target);

// Lets internal targets through and sends every other one to `open`, cancelling it.
[[nodiscard]] shell::NavigationHandler make_navigation_handler(url::Origin trusted,
                                                               Launcher launcher);
[[nodiscard]] shell::NavigationHandler make_navigation_handler(url::Origin trusted);

// The program never opens a second window: every request goes to `open`, hosted pages
// included, and is denied.
[[nodiscard]] shell::NewWindowHandler make_new_window_handler(Launcher launcher);
[[nodiscard]] shell::NewWindowHandler make_new_window_handler();

}  // namespace korvalun::external_links
