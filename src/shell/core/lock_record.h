#pragma once

// The lock outlasts the program: whether the window is locked is also kept in a small file
// of the data folder, written before the cover shows and cleared only by the unlock. A
// window that ends while locked (a kill, the session's end) starts locked again, so that
// starting KorvaLUN anew is no way past the lock.
#include <string>
#include <string_view>

namespace korvalun::shell {

inline constexpr std::string_view lock_record_file_name = "lock.json";

enum class LockRecord {
    unlocked,  // the last word was the unlock
    locked,
    damaged,  // not what the program writes: nobody can say the unlock came
};

[[nodiscard]] std::string lock_record_text(bool locked);
[[nodiscard]] LockRecord parse_lock_record(std::string_view text);

}  // namespace korvalun::shell
