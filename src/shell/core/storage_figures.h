#pragma once

// How much the application's own two folders hold, as the storage report counts it: what the
// About dialog shows. The shell does not measure; the program hands it the means.
#include <cstdint>
#include <functional>
#include <string>

#include "shell/core/context.h"
#include "support/error.h"

namespace korvalun::shell {

struct StorageFigures {
    std::string data_dir;
    std::uint64_t data_bytes = 0;
    std::string cache_dir;
    std::uint64_t cache_bytes = 0;
};

using StorageFiguresDone = std::function<void(Result<StorageFigures> figures)>;
// Measures without blocking the caller and calls done once, on the interface thread.
using StorageFiguresSource = std::function<void(const Config& config, StorageFiguresDone done)>;

}  // namespace korvalun::shell
