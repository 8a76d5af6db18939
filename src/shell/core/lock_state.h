#pragma once

// Whether the window is locked: the window's one record of it, which the lock alone sets and
// everything that behaves differently while locked reads (the record of the user's presses,
// the page's choosers, drops, notifications, the actions, the questions below). What asks the
// person at the screen something for the page (a permission, a server's sign-in, sending a
// form again) waits here. Such a question names the
// host and what is wanted: shown over the cover it would tell a passer-by what the window
// hides, and an answer given there would be nobody's. So a question that comes while the
// window is locked waits, and is asked when the window is unlocked.
#include <vector>

namespace korvalun::shell {

class LockState {
  public:
    // What holds a question back while the window is locked.
    class Waiter {
      public:
        // The window is unlocked: ask what waited.
        virtual void on_unlocked() = 0;

      protected:
        Waiter() = default;
        Waiter(const Waiter&) = default;
        Waiter& operator=(const Waiter&) = default;
        ~Waiter() = default;
    };

    LockState() = default;
    LockState(const LockState&) = delete;
    LockState& operator=(const LockState&) = delete;

    [[nodiscard]] bool locked() const { return m_locked; }
    // How many times the lock has come: what was recorded of the user before the last lock
    // (a press) is known by it to be older than the lock.
    [[nodiscard]] unsigned times_locked() const { return m_times_locked; }
    // True while locked: the question (a few words saying which kind, never what it asks)
    // waits for the unlock, and the program's standard error says so.
    [[nodiscard]] bool holds(const char* question) const;
    // The lock's word. An unlock tells each waiter once, in the order they were added.
    void set_locked(bool locked);
    // A waiter stays until it is removed, which it must be before it goes.
    void add(Waiter& waiter);
    // Also while an unlock is being told: a waiter removed before its turn hears nothing.
    void remove(Waiter& waiter);

  private:
    bool m_locked = false;
    unsigned m_times_locked = 0;
    std::vector<Waiter*> m_waiters;
};

}  // namespace korvalun::shell
