// What one look of the disk watch costs (statvfs, a writability test and the state writes'
// error), against the baseline of one bare statvfs call on the same folder. The watch makes
// one look every few seconds on the blocking pool; this shows that it is next to nothing.
//
//   bench_disk_look FOLDER [LOOKS]

#include <sys/statvfs.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/platform/disk_watch.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double median_ns(int looks, F&& look) {
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(looks));
    for (int i = 0; i < looks; ++i) {
        const auto start = Clock::now();
        look();
        times.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_disk_look FOLDER [LOOKS]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int looks = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;
    std::uint64_t sink = 0;
    const double bare = median_ns(looks, [&] {
        struct statvfs fs {};
        if (statvfs(folder.c_str(), &fs) == 0) {
            sink += fs.f_bavail;
        }
    });
    const double look =
        median_ns(looks, [&] { sink += korvalun::shell::measure_disk(folder).available_bytes; });
    std::printf("| what | median ns |\n| --- | --- |\n");
    std::printf("| bare statvfs (baseline) | %.0f |\n", bare);
    std::printf("| one look of the disk watch | %.0f |\n", look);
    return sink == 42 ? 1 : 0;  // keeps the calls from being optimised away
}
