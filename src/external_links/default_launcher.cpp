#include "external_links/external_links.h"

#include <chrono>

#include "shell/platform/opener.h"
#include "shell/platform/tasks.h"

// Kept apart from the policy so that tests of the policy link without the task runtime.
namespace korvalun::external_links {

Launcher default_launcher() {
    // One budget for the whole program: the navigation and the new-window handlers draw on
    // the same few launches.
    static const auto budget = std::make_shared<LaunchBudget>();
    return Launcher{
        .spawn =
            [](std::function<void()> job) { return shell::tasks::spawn_launch(std::move(job)); },
        .open = [](const std::string& address) { return shell::open_with_default_app(address); },
        .clock =
            [] {
                return std::int64_t{std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count()};
            },
        .budget = budget,
    };
}

void open(const url::Url& target, shell::Initiator initiator) {
    open(target, initiator, default_launcher());
}

shell::NavigationHandler make_navigation_handler(url::Origin trusted) {
    return make_navigation_handler(std::move(trusted), default_launcher());
}

shell::NewWindowHandler make_new_window_handler() {
    return make_new_window_handler(default_launcher());
}

}  // namespace korvalun::external_links
