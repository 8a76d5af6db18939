#pragma once

// Whether the folder the program and the engine keep the user's data in can take what the
// user enters, as plain values: the platform measures, this judges, the window tells.
#include <cstdint>
#include <string>

namespace korvalun::shell {

// What the measure found about the data folder's file system.
struct DiskFigures {
    std::uint64_t available_bytes = 0;  // what an ordinary user may still write
    bool read_only = false;             // mounted read-only, or the folder refuses writes
    // The error of a write of the program's own into the folder that failed since the last
    // look (0: none): a quota can refuse writes while the file system still has room.
    int write_error = 0;
};

enum class DiskState {
    fine,
    low,        // still saving, but not for long
    full,       // what the user enters is not saved
    read_only,  // nothing can be saved at all
};

// Below this the user is told before it happens, while there is time to make room.
inline constexpr std::uint64_t disk_low_bytes = std::uint64_t{256} << 20;
// Below this the engine's databases and the program's own files fail to write (the engine
// also gives pages a quota of a share of what is free, which is next to nothing here).
inline constexpr std::uint64_t disk_full_bytes = std::uint64_t{16} << 20;
// A state is left only with this much more than its threshold, so that a disk hovering at
// a threshold does not make the bar come and go with every look.
inline constexpr std::uint64_t disk_leave_margin_bytes = std::uint64_t{8} << 20;

// The state for these figures, given the state of the last look.
[[nodiscard]] DiskState judge_disk(const DiskFigures& figures, DiskState before);

// What the window says in that state, in words a person understands, with what to do; empty
// for fine. In English, as the log writes them; the window shows their translation.
[[nodiscard]] std::string disk_warning(DiskState state);

}  // namespace korvalun::shell
