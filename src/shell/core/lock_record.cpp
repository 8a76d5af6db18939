/*
 * Writes and reads the lock record, a JSON object whose boolean "locked" both functions must name
 * alike.
 */
#include "shell/core/lock_record.h"

#include <nlohmann/json.hpp>

namespace korvalun::shell {

std::string lock_record_text(bool locked) {
    return nlohmann::json{{"locked", locked}}.dump() + "\n";
}

LockRecord parse_lock_record(std::string_view text) {
    // The false turns exceptions off: empty or broken text comes back as a discarded value and is
    // reported as damaged.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return LockRecord::damaged;
    }
    const auto it = json.find("locked");
    if (it == json.end() || !it->is_boolean()) {
        return LockRecord::damaged;
    }
    return it->get<bool>() ? LockRecord::locked : LockRecord::unlocked;
}

}  // namespace korvalun::shell
