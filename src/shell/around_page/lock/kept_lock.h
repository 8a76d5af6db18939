#pragma once

// The lock's record on disk (core/lock_record.h): read once at the start, written at each
// lock before the cover shows and at each unlock after the password was accepted. Both
// writes are done and flushed to the disk before they return, on the interface thread: a kill
// right after the lock came must find the record there, and a lock that follows an unlock at
// once must not be overtaken by the unlock's write.
#include <optional>
#include <string>

#include "shell/around_page/common/window_hooks.h"

namespace korvalun::shell {

class KeptLock final : public WindowHooks {
  public:
    // file: where the record is kept; nothing keeps the lock for this run only.
    explicit KeptLock(std::optional<std::string> file);

    // Whether the window must start locked: the record says it was locked when the program
    // ended, or it is there but cannot be read or trusted (which standard error says).
    [[nodiscard]] bool starts_locked() const { return m_starts_locked; }
    void on_lock_changed(bool locked) override;

  private:
    std::optional<std::string> m_file;
    bool m_starts_locked = false;
};

}  // namespace korvalun::shell
