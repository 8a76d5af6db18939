#include <gtest/gtest.h>

#include <string>

#include "shell/core/lock_state.h"

namespace korvalun::shell {
namespace {

// Writes its name into a shared log on each unlock; may take another waiter off as it hears.
class Recorder final : public LockState::Waiter {
  public:
    Recorder(std::string& log, char name) : m_log(log), m_name(name) {}
    void on_unlocked() override {
        m_log += m_name;
        if (m_then_remove != nullptr) {
            m_state->remove(*m_then_remove);
        }
    }
    void remove_on_unlock(LockState& state, Waiter& other) {
        m_state = &state;
        m_then_remove = &other;
    }

  private:
    std::string& m_log;
    char m_name;
    LockState* m_state = nullptr;
    Waiter* m_then_remove = nullptr;
};

TEST(LockState, EachUnlockTellsTheWaitersOnceInOrderAndNothingElseDoes) {
    std::string log;
    LockState state;
    Recorder a(log, 'a');
    Recorder b(log, 'b');
    Recorder c(log, 'c');
    state.add(a);
    state.add(b);
    state.add(b);  // added twice, told once
    state.add(c);

    state.set_locked(false);  // not locked: nothing waited
    EXPECT_EQ(log, "");
    state.set_locked(true);
    state.set_locked(true);
    EXPECT_TRUE(state.locked());
    EXPECT_EQ(log, "");
    state.set_locked(false);
    state.set_locked(false);
    EXPECT_FALSE(state.locked());
    EXPECT_EQ(log, "abc");

    // A waiter that goes while the unlock is told (its question's owner closed) hears nothing.
    a.remove_on_unlock(state, b);
    state.set_locked(true);
    state.set_locked(false);
    EXPECT_EQ(log, "abcac");
    state.remove(c);
    state.set_locked(true);
    state.set_locked(false);
    EXPECT_EQ(log, "abcaca");
}

}  // namespace
}  // namespace korvalun::shell
