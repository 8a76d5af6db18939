#include "shell/around_page/lock/kept_lock.h"

#include <glib.h>

#include "shell/core/lock_record.h"
#include "shell/platform/state_file.h"

namespace korvalun::shell {

KeptLock::KeptLock(std::optional<std::string> file) : m_file(std::move(file)) {
    if (!m_file) {
        return;
    }
    // Fail safe: only a record that plainly says the unlock came, or none at all, starts
    // the window unlocked. A damaged one is replaced by the lock's own write.
    const StateFile kept = read_state_file(*m_file);
    switch (kept.status) {
        case StateFile::Status::missing:
            return;
        case StateFile::Status::damaged:
            g_printerr(
                "KorvaLUN: the lock's record cannot be read (%s): the window starts locked\n",
                kept.problem.c_str());
            m_starts_locked = true;
            return;
        case StateFile::Status::read:
            break;
    }
    switch (parse_lock_record(kept.text)) {
        case LockRecord::unlocked:
            return;
        case LockRecord::locked:
            m_starts_locked = true;
            return;
        case LockRecord::damaged:
            g_printerr("KorvaLUN: the lock's record is damaged: the window starts locked\n");
            m_starts_locked = true;
            return;
    }
}

void KeptLock::on_lock_changed(bool locked) {
    if (!m_file) {
        return;
    }
    if (auto written = write_state_file(*m_file, lock_record_text(locked)); !written) {
        // The cover comes all the same. A lock not on disk ends with this run; an unlock not
        // on disk leaves the next start locked, which is the safe side.
        g_printerr(
            "KorvaLUN: the lock's record could not be written (%s)%s\n",
            written.error().message.c_str(),
            locked ? ": the lock ends with this run of KorvaLUN" : ": KorvaLUN will start locked");
    }
}

}  // namespace korvalun::shell
