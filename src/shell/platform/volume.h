#pragma once

// The file system that holds a folder: which one it is, how large, how much of it is free.
#include <cstdint>
#include <string>

#include "support/error.h"

namespace korvalun::shell {

struct Volume {
    std::uint64_t device = 0;  // the same for every folder on one file system
    std::uint64_t total_bytes = 0;
    std::uint64_t free_bytes = 0;  // free for the user
};

// One look at the file system that holds path; blocks (a network share can take its time).
[[nodiscard]] Result<Volume> volume_of(const std::string& path);

// True when a and b are on one file system; also when either cannot be looked at, so that
// what is not known gets the larger margin.
[[nodiscard]] bool on_one_volume(const std::string& a, const std::string& b);

}  // namespace korvalun::shell
