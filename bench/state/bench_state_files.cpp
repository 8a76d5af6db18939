// What reading the permission answers at start costs, for a file as the program writes it (the
// baseline), for the largest file it will still parse (as big as the cap, all of it origins
// other than the hosted one), and for a 250 MB file, which it no longer reads at all. Each
// case runs in a child process, so that its peak memory is its own.
//
//   bench_state_files FOLDER [RUNS]
//
// FOLDER is where the three files are made (and left, for later runs).

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "shell/core/permission_store.h"
#include "shell/platform/state_file.h"

namespace {

using namespace korvalun::shell;
using Clock = std::chrono::steady_clock;

constexpr const char* hosted = "https://korvalun.example";

// A file of at most `bytes` (and never less than the hosted origin's answers): junk origins,
// each granted everything, then the hosted origin's own answers.
void make_file(const std::string& path, std::size_t bytes) {
    const std::string head = R"({"version":1,"origins":{)";
    const std::string tail =
        std::string("\"") + hosted +
        R"(":{"notifications":"granted","geolocation":"denied","camera":"granted",)"
        R"("microphone":"granted","clipboard-read":"denied"}}})";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << head;
    std::size_t written = head.size() + tail.size();
    for (std::size_t i = 0;; ++i) {
        const std::string entry = "\"https://junk" + std::to_string(i) +
                                  R"(.example":{"notifications":"granted","camera":"granted"},)";
        if (written + entry.size() > bytes) {
            break;
        }
        out << entry;
        written += entry.size();
    }
    out << tail;
}

// Reads and parses the file as the window does at start; true if the answers came out.
bool load(const std::string& path) {
    const StateFile file = read_state_file(path);
    if (file.status != StateFile::Status::read) {
        return false;
    }
    const auto store = PermissionStore::parse(file.text, hosted);
    return store && store->answer(hosted, Feature::notifications) == Answer::granted;
}

struct Figures {
    double seconds = 0;
    long peak_kib = 0;
    bool loaded = false;
};

// One load in a child: its time, its peak memory, whether the answers came out. The file is
// copied first, since a damaged one is moved aside by the load.
Figures measure(const std::string& path) {
    const std::string copy = path + ".run";
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << std::ifstream(path).rdbuf();
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        const auto start = Clock::now();
        const bool loaded = load(copy);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const Figures figures{seconds, 0, loaded};
        (void)!write(pipe_fds[1], &figures, sizeof figures);
        _exit(0);
    }
    close(pipe_fds[1]);
    Figures figures;
    (void)!read(pipe_fds[0], &figures, sizeof figures);
    close(pipe_fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    figures.peak_kib = usage.ru_maxrss;
    std::remove(copy.c_str());
    std::remove((copy + ".damaged").c_str());
    return figures;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    struct Case {
        const char* name;
        std::string path;
        std::size_t bytes;
    };
    const Case cases[] = {
        {"as the program writes it", folder + "/sound.json", 0},
        {"at the cap (1 MiB of junk origins)", folder + "/cap.json", max_state_file_bytes},
        {"250 MB of junk origins", folder + "/huge.json", std::size_t{250} << 20},
    };
    std::printf("%d runs (medians), each in a child process\n", runs);
    std::printf("%-38s %12s %14s %10s\n", "permissions.json", "seconds", "peak RSS KiB", "answers");
    for (const Case& c : cases) {
        std::ifstream probe(c.path);
        if (!probe) {
            make_file(c.path, c.bytes);
        }
        std::vector<double> seconds;
        std::vector<double> peaks;
        bool loaded = false;
        for (int i = 0; i < runs; ++i) {
            const Figures f = measure(c.path);
            seconds.push_back(f.seconds);
            peaks.push_back(static_cast<double>(f.peak_kib));
            loaded = f.loaded;
        }
        std::printf("%-38s %12.6f %14.0f %10s\n", c.name, median(seconds), median(peaks),
                    loaded ? "read" : "none");
    }
    return 0;
}
