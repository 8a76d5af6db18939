#include "shell/window/components.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvalun::shell {
namespace {

// A component that writes down when it hears the lock and when it goes.
class Noting final : public WindowHooks {
  public:
    Noting(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~Noting() override { m_log.push_back("-" + m_name); }
    Noting(const Noting&) = delete;
    Noting& operator=(const Noting&) = delete;
    void on_lock_changed(bool /*locked*/) override { m_log.push_back(m_name); }

  private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// The window's own stay while the page's are released, last first, and made again after
// them in the same order; the rest go in the reverse order at the end.
TEST(ComponentsTest, ThePagesPartIsReleasedAndMadeAgainAfterTheWindowsOwn) {
    std::vector<std::string> log;
    {
        std::unique_ptr<Noting> memory, forget, input, lock;
        Components list;
        list.make(memory, log, "memory");
        list.make(forget, log, "forget");
        const std::size_t own = list.size();
        list.make(input, log, "input");
        list.make(lock, log, "lock");
        list.release_after(own);
        EXPECT_EQ(log, (std::vector<std::string>{"-lock", "-input"}));
        EXPECT_EQ(input, nullptr);
        log.clear();

        list.make(input, log, "input2");
        list.make(lock, log, "lock2");
        list.tell([](WindowHooks& c) { c.on_lock_changed(true); });
        EXPECT_EQ(log, (std::vector<std::string>{"memory", "forget", "input2", "lock2"}));
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"-lock2", "-input2", "-forget", "-memory"}));
}

}  // namespace
}  // namespace korvalun::shell
