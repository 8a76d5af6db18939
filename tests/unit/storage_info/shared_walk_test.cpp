#include "storage_info/shared_walk.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace korvalun::storage_info::detail {
namespace {

// The waiters are move-only, as the bridge's calls are.
std::vector<int> values(const std::vector<std::unique_ptr<int>>& waiters) {
    std::vector<int> out;
    out.reserve(waiters.size());
    for (const auto& w : waiters) {
        out.push_back(*w);
    }
    return out;
}

TEST(SharedWalks, CallsDuringAWalkWaitForItsReport) {
    SharedWalks<std::unique_ptr<int>> walks;
    const WalkedDirs profile{"/cache", "/data"};
    const WalkedDirs other{"/cache", "/elsewhere"};
    EXPECT_TRUE(walks.join(profile, std::make_unique<int>(1)));   // starts the walk
    EXPECT_FALSE(walks.join(profile, std::make_unique<int>(2)));  // waits for it
    EXPECT_TRUE(walks.join(other, std::make_unique<int>(3)));     // other trees, its own walk
    EXPECT_FALSE(walks.join(profile, std::make_unique<int>(4)));
    EXPECT_EQ(values(walks.finish(profile)), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(values(walks.finish(profile)), std::vector<int>{});
    // After the walk, a call sees the files as they are then: a new walk.
    EXPECT_TRUE(walks.join(profile, std::make_unique<int>(5)));
    EXPECT_EQ(values(walks.finish(other)), std::vector<int>{3});
    EXPECT_EQ(values(walks.finish(profile)), std::vector<int>{5});
}

}  // namespace
}  // namespace korvalun::storage_info::detail
