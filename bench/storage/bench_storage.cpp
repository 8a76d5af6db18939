// Times the storage walk against `du -sb --apparent-size` on the same tree, and counts the
// metadata reads the walk makes per regular file.
//
//   bench_storage TREE [RUNS]
//
// TREE holds "data" and "cache"; `inventory` and `du` walk TREE, the report job walks its two
// halves, so all three see the same files. Runs are interleaved and the medians compared.

#include <ftw.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "storage_info/storage_info.h"
#include "storage_info/walk.h"

namespace {

using namespace korvalun::storage_info;
using Clock = std::chrono::steady_clock;

double seconds(const std::function<void()>& fn) {
    const auto start = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void run_du(const std::string& tree) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "du";
    std::string flags = "-sb";
    std::string apparent = "--apparent-size";
    std::string path = tree;
    char* argv[] = {program.data(), flags.data(), apparent.data(), path.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "du", &actions, nullptr, argv, environ) != 0) {
        std::perror("du");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
}

std::uint64_t g_regular_files = 0;
int count_regular(const char* /*path*/, const struct stat* st, int type, FTW* /*walk*/) {
    if (type == FTW_F && S_ISREG(st->st_mode)) {
        ++g_regular_files;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TREE [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string tree = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    nftw(tree.c_str(), count_regular, 64, FTW_PHYS);
    if (g_regular_files == 0) {
        std::fprintf(stderr, "no regular files under %s\n", tree.c_str());
        return 1;
    }

    // One untimed pass of each warms the caches for all three alike.
    Breakdown warm;
    inventory(tree, warm);
    run_du(tree);

    std::vector<double> walk_times;
    std::vector<double> report_times;
    std::vector<double> du_times;
    std::uint64_t reads_per_inventory = 0;
    for (int i = 0; i < runs; ++i) {
        const std::uint64_t before = detail::metadata_reads();
        walk_times.push_back(seconds([&] {
            Breakdown breakdown;
            inventory(tree, breakdown);
        }));
        reads_per_inventory = detail::metadata_reads() - before;
        report_times.push_back(
            seconds([&] { static_cast<void>(report(tree + "/cache", tree + "/data")); }));
        du_times.push_back(seconds([&] { run_du(tree); }));
    }

    const double walk = median(walk_times);
    const double job = median(report_times);
    const double du = median(du_times);
    std::printf("tree: %s, %llu regular files, %d runs (medians)\n", tree.c_str(),
                static_cast<unsigned long long>(g_regular_files), runs);
    std::printf("%-34s %10s %12s\n", "", "seconds", "ratio to du");
    std::printf("%-34s %10.4f %12.2f\n", "inventory", walk, walk / du);
    std::printf("%-34s %10.4f %12.2f\n", "report job (data + cache)", job, job / du);
    std::printf("%-34s %10.4f %12.2f\n", "du -sb --apparent-size", du, 1.0);
    std::printf("metadata reads per regular file (inventory): %.3f\n",
                static_cast<double>(reads_per_inventory) / static_cast<double>(g_regular_files));
    return 0;
}
