#pragma once

// The window's components in the one order they are made in, which is also the order they
// hear the page's lifecycle, the policy decisions, the lock and "forget this device" in; they
// are released in the reverse order. Declared once: the order of the make() calls in
// ShellWindow::create().
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "shell/around_page/common/window_hooks.h"

namespace korvalun::shell {

class Components {
  public:
    Components() = default;
    Components(const Components&) = delete;
    Components& operator=(const Components&) = delete;
    ~Components() { release(); }

    // Makes the next component into slot, which must outlive this list (a member of the
    // window declared before it); the list releases it.
    template <typename T, typename... Args>
    T& make(std::unique_ptr<T>& slot, Args&&... args) {
        slot = std::make_unique<T>(std::forward<Args>(args)...);
        WindowHooks* hooks = nullptr;
        if constexpr (std::is_base_of_v<WindowHooks, T>) {
            hooks = slot.get();
        }
        m_made.push_back({hooks, [&slot] { slot.reset(); }});
        return *slot;
    }

    // Tells every component that hears the window, in order.
    template <typename F>
    void tell(F&& tell) const {
        for (const Made& made : m_made) {
            if (made.hooks != nullptr) {
                tell(*made.hooks);
            }
        }
    }

    // Asks the components in order until one answers true (it decided); false if none did.
    template <typename F>
    [[nodiscard]] bool first(F&& ask) const {
        for (const Made& made : m_made) {
            if (made.hooks != nullptr && ask(*made.hooks)) {
                return true;
            }
        }
        return false;
    }

    // How many have been made: a mark to release back to.
    [[nodiscard]] std::size_t size() const { return m_made.size(); }

    // The last made goes first.
    void release() { release_after(0); }
    // Releases those made after the first `kept`, the last made first: the list can then be
    // made on from there again, in the same order.
    void release_after(std::size_t kept) {
        while (m_made.size() > kept) {
            auto release = std::move(m_made.back().release);
            m_made.pop_back();
            release();
        }
    }

  private:
    struct Made {
        WindowHooks* hooks;
        std::function<void()> release;
    };
    std::vector<Made> m_made;
};

}  // namespace korvalun::shell
