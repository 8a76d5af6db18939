#pragma once

#include <compare>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Calls for the report that come in while a walk of the same two directories is running wait
// for that walk instead of queuing one of their own: a page that asks thousands of times at
// once costs one walk, and the pool stays free for everything else. Used on the interface
// thread only; the walk's outcome is brought back there before it is shared out.
namespace korvalun::storage_info::detail {

struct WalkedDirs {
    std::string cache;
    std::string data;
    auto operator<=>(const WalkedDirs&) const = default;
};

template <typename Waiter>
class SharedWalks {
  public:
    // Adds a waiter for the walk of dirs. True when no such walk is running: the caller must
    // start it, and call finish when it is over.
    [[nodiscard]] bool join(const WalkedDirs& dirs, Waiter waiter) {
        auto [at, first] = m_waiting.try_emplace(dirs);
        try {
            at->second.push_back(std::move(waiter));
        } catch (...) {
            // An entry left without a walk would keep every later call waiting for ever.
            if (first) {
                m_waiting.erase(at);
            }
            throw;
        }
        return first;
    }

    // The walk of dirs is over: every waiter it had, each to be answered with its outcome. A
    // call that comes in after this starts a walk of its own, which sees the files as they are
    // by then.
    [[nodiscard]] std::vector<Waiter> finish(const WalkedDirs& dirs) {
        auto node = m_waiting.extract(dirs);
        return node.empty() ? std::vector<Waiter>{} : std::move(node.mapped());
    }

  private:
    std::map<WalkedDirs, std::vector<Waiter>> m_waiting;
};

}  // namespace korvalun::storage_info::detail
