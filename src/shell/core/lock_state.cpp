/*
 * Keeps the locked flag, counts the turns to locked, and calls the listed waiters when the flag
 * turns from true to false.
 */
#include "shell/core/lock_state.h"

#include <algorithm>
#include <cstdio>

namespace korvalun::shell {

bool LockState::holds(const char* question) const {
    if (m_locked) {
        std::fprintf(stderr, "KorvaLUN: %s waits until the window is unlocked\n", question);
    }
    return m_locked;
}

void LockState::set_locked(bool locked) {
    // Worked out before m_locked is overwritten; a repeated set_locked(false) is no unlock and
    // calls nobody.
    const bool unlocked = m_locked && !locked;
    if (!m_locked && locked) {
        ++m_times_locked;
    }
    m_locked = locked;
    if (!unlocked) {
        return;
    }
    // A waiter's question may make or end others: each is looked for again before its turn.
    const std::vector<Waiter*> told = m_waiters;
    for (Waiter* waiter : told) {
        // If on_unlocked() locks the window again, the remaining waiters are passed over and stay
        // listed for the next unlock.
        if (!m_locked && std::ranges::find(m_waiters, waiter) != m_waiters.end()) {
            waiter->on_unlocked();
        }
    }
}

void LockState::add(Waiter& waiter) {
    if (std::ranges::find(m_waiters, &waiter) == m_waiters.end()) {
        m_waiters.push_back(&waiter);
    }
}

void LockState::remove(Waiter& waiter) {
    std::erase(m_waiters, &waiter);
}

}  // namespace korvalun::shell
