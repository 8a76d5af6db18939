#include "external_links/external_links.h"

#include <algorithm>
#include <array>
#include <utility>

#include "support/log.h"

namespace korvalun::external_links {
namespace {

constexpr std::string_view blocked_message =
    "Blocked external link with unsupported scheme or credentials";
constexpr std::string_view not_asked_message =
    "External link not opened: the user did not ask for it";
constexpr std::string_view too_many_message =
    "External link not opened: too many links were opened at once";
constexpr std::string_view launch_failed_prefix = "Could not open external link: ";

// Compared with the parsed scheme, which the parser has already lowered: "MAILTO:" arrives as
// "mailto", and nothing else that merely resembles one of these is let through.
constexpr std::array<std::string_view, 4> external_schemes = {"http", "https", "mailto", "tel"};

bool is_external_scheme(std::string_view scheme) {
    return std::ranges::find(external_schemes, scheme) != external_schemes.end();
}

// A link may carry tokens in its query, so the record must not repeat the address even when
// an opener quotes it. The real opener already leaves it out; this guards every opener.
std::string without_address(std::string description, const std::string& address) {
    for (auto at = description.find(address); at != std::string::npos;
         at = description.find(address)) {
        description.erase(at, address.size());
    }
    return description;
}

void launch(std::string address, const Launcher& launcher) {
    auto job = [address = std::move(address), open_address = launcher.open]() noexcept {
        try {
            auto opened = open_address(address);
            if (!opened) {
                const std::string message = std::string(launch_failed_prefix) +
                                            without_address(opened.error().message, address);
                log::warn(log_target, message);
            }
        } catch (...) {
            // Nothing may leave a pool job; a launch that could not even be attempted is
            // as lost as one that failed, and the address must not reach a record.
            log::warn(log_target, std::string(launch_failed_prefix) + "internal error");
        }
    };
    // A pool that refuses work means the program is ending: the address is dropped quietly.
    (void)launcher.spawn(std::move(job));
}

}  // namespace

bool is_internal(const url::Url& target, const url::Origin& trusted) {
    if (!(url::origin_of(target) == trusted)) {
        return false;
    }
    return !target.has_credentials();
}

void open(const url::Url& target, shell::Initiator initiator, const Launcher& launcher) {
    if (!is_external_scheme(target.scheme()) || target.has_credentials()) {
        log::warn(log_target, blocked_message);
        return;
    }
    // A page may load frames, redirect or click its own links as often as it likes; only what
    // the user asked for reaches the desktop, and never in a flood.
    if (initiator != shell::Initiator::user) {
        log::warn(log_target, not_asked_message);
        return;
    }
    if (launcher.budget && launcher.clock && !launcher.budget->take(launcher.clock())) {
        log::warn(log_target, too_many_message);
        return;
    }
    launch(handed_on_text(target), launcher);
}

shell::NavigationHandler make_navigation_handler(url::Origin trusted, Launcher launcher) {
    return [trusted = std::move(trusted), launcher = std::move(launcher)](
               const url::Url& target, shell::Initiator initiator) {
        if (is_internal(target, trusted)) {
            return true;
        }
        open(target, initiator, launcher);
        return false;
    };
}

shell::NewWindowHandler make_new_window_handler(Launcher launcher) {
    // The features are taken by value and released on return: no window is ever made for them.
    return [launcher = std::move(launcher)](const url::Url& target, shell::WindowFeatures,
                                            shell::Initiator initiator) {
        open(target, initiator, launcher);
        return shell::NewWindowAnswer::deny;
    };
}

}  // namespace korvalun::external_links
