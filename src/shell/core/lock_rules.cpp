/*
 * Converts the preferences to and from JSON and works out two timings: when an idle public session
 * ends, and how long the unlock waits after wrong passwords. The table lock_after_names ties each
 * choice to its name in the file and its seconds, and both conversions go through it. The caller
 * measures the idle time and counts the failures; nothing is remembered here.
 */
#include "shell/core/lock_rules.h"

#include <nlohmann/json.hpp>

namespace korvalun::shell {
namespace {

struct LockAfterName {
    LockAfter after;
    std::string_view name;
    std::int64_t seconds;
};

// `never` has to stay the first row, because lock_after_name falls back to row 0 for a value it
// does not find.
constexpr LockAfterName lock_after_names[] = {
    {LockAfter::never, "never", 0},
    {LockAfter::minutes_5, "5", 5 * 60},
    {LockAfter::minutes_15, "15", 15 * 60},
    {LockAfter::minutes_60, "60", 60 * 60},
};

constexpr std::string_view notification_text_hidden_name = "always_hidden";
constexpr std::string_view notification_text_shown_name = "shown_when_unlocked";

// Written only for a public computer, so that the file of any other stays as it was.
constexpr std::string_view keep_nothing_name = "nothing";
// How long before a public computer's session is forgotten the notice comes, at the most.
constexpr std::int64_t notice_seconds = 30;

constexpr std::int64_t first_delay_ms = 1000;
constexpr std::int64_t longest_delay_ms = 30 * 1000;

}  // namespace

std::optional<LockAfter> parse_lock_after(std::string_view text) {
    for (const auto& entry : lock_after_names) {
        if (entry.name == text) {
            return entry.after;
        }
    }
    return std::nullopt;
}

std::string_view lock_after_name(LockAfter after) {
    for (const auto& entry : lock_after_names) {
        if (entry.after == after) {
            return entry.name;
        }
    }
    return lock_after_names[0].name;
}

std::int64_t lock_after_seconds(LockAfter after) {
    for (const auto& entry : lock_after_names) {
        if (entry.after == after) {
            return entry.seconds;
        }
    }
    return 0;
}

std::optional<Preferences> parse_preferences(std::string_view text) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return std::nullopt;
    }
    Preferences preferences;
    // A missing key or a value that is not a string leaves the default in place, here and for the
    // keys below.
    if (const auto it = json.find("lock_after"); it != json.end() && it->is_string()) {
        preferences.lock_after =
            parse_lock_after(it->get_ref<const std::string&>()).value_or(LockAfter::never);
    }
    if (const auto it = json.find("notification_text"); it != json.end() && it->is_string()) {
        // Only the hidden name is compared, so any other string reads as shown.
        preferences.notification_text_hidden =
            it->get_ref<const std::string&>() == notification_text_hidden_name;
    }
    if (const auto it = json.find("keep"); it != json.end() && it->is_string()) {
        preferences.public_computer = it->get_ref<const std::string&>() == keep_nothing_name;
    }
    if (const auto it = json.find("forget_after"); it != json.end() && it->is_string()) {
        preferences.forget_after =
            parse_lock_after(it->get_ref<const std::string&>()).value_or(LockAfter::never);
    }
    return preferences;
}

std::string preferences_text(const Preferences& preferences) {
    nlohmann::json json = {
        {"lock_after", std::string(lock_after_name(preferences.lock_after))},
        {"notification_text",
         std::string(preferences.notification_text_hidden ? notification_text_hidden_name
                                                          : notification_text_shown_name)},
    };
    if (preferences.public_computer) {
        json["keep"] = std::string(keep_nothing_name);
        // Written only together with "keep", so a forget_after set while public_computer is false
        // is not there when the file is read back.
        json["forget_after"] = std::string(lock_after_name(preferences.forget_after));
    }
    return json.dump(2) + "\n";
}

SessionIdle public_session_idle(std::int64_t idle_seconds, std::int64_t limit) {
    // Without this check a limit of 0 would leave no time and forget the session at once.
    if (limit <= 0) {
        return {};
    }
    const std::int64_t left = limit - idle_seconds;
    if (left <= 0) {
        return {SessionIdle::Step::forget, 0};
    }
    // A limit of 300 warns from 270 idle seconds on; a limit of 40 has a lead of 20 and warns from
    // 20 on.
    const std::int64_t lead = limit / 2 < notice_seconds ? limit / 2 : notice_seconds;
    if (left <= lead) {
        return {SessionIdle::Step::warn, left};
    }
    return {};
}

std::int64_t unlock_delay_ms(int failures) {
    if (failures <= 0) {
        return 0;
    }
    std::int64_t delay = first_delay_ms;
    // One failure gives 1000 ms, five give 16000, and six reach 32000, which is cut to 30000
    // below. Stopping at the limit also keeps a large count from overflowing the delay.
    for (int i = 1; i < failures && delay < longest_delay_ms; ++i) {
        delay *= 2;
    }
    return delay < longest_delay_ms ? delay : longest_delay_ms;
}

}  // namespace korvalun::shell
