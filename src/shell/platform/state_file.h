#pragma once

// The program's own state files in its data folder (permission answers, and whatever else the
// program remembers between starts). Whatever is found there, reading one never stops or
// stalls a start, and writing one never leaves half a file.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"

namespace korvalun::shell {

// More than any state the program writes; a larger file is not the program's.
inline constexpr std::size_t max_state_file_bytes = std::size_t{1} << 20;

struct StateFile {
    enum class Status {
        missing,  // nothing there: the defaults
        read,     // `text` holds the file
        damaged,  // something is there that is not a state file: set aside, the defaults
    };
    Status status = Status::missing;
    std::string text;
    std::string problem;  // why it is damaged, for the log
    // For a damaged one: where it was moved out of the way, or empty when it could not be
    // (then the caller must not write over it: it may be the only copy of what the user had).
    std::string kept_as;
};

// Reads a state file: only a regular file, never through a link, never waiting on a FIFO or
// a device, at most `cap` bytes (a file that is or grows larger is damaged, never cut short).
// Anything else is damaged and is set aside at once (see set_aside_damaged). Runs on any
// thread.
[[nodiscard]] StateFile read_state_file(const std::string& path,
                                        std::size_t cap = max_state_file_bytes);

// Keeps what is at path aside as "<path>.damaged" (or "<path>.damaged.1", … : never over
// something that is there), so that the user can look at it and the next start begins afresh.
// For a file that read but did not hold what the program expects. The name it now has, or
// nothing if it could not be moved.
std::optional<std::string> set_aside_damaged(const std::string& path);

// Tells standard error that the state file at path could not be used, in one way for every
// state file: its name, why (problem), where it is kept (kept_as) or that it is left where it
// is, and what follows for the user (follows_kept or follows_left, as in "every permission is
// asked again"). Names only the file, never the folder: the line may reach a bug report.
void say_state_file_unusable(const std::string& path, std::string_view problem,
                             const std::optional<std::string>& kept_as,
                             std::string_view follows_kept, std::string_view follows_left);

// Writes the whole text atomically: a new file readable by the user alone, flushed to disk,
// then renamed over the old one, and the folder flushed. Blocks: for the blocking pool.
[[nodiscard]] Result<void> write_state_file(const std::string& path, const std::string& text);

// The error number of the last write of a state file that failed since the last call, or 0;
// taking it clears it. Callable from any thread.
[[nodiscard]] int take_state_write_error();

// The same, queued: writes run off the interface thread, one after another in the order they
// were asked for, so that the last answer is the one on disk. A text still waiting for its
// turn is replaced by a newer one for the same file rather than written as well.
void save_state_file(std::string path, std::string text);

// Waits (at most about two seconds) for the writes still queued: the process ends right after
// its last window, and what the user did just before must not be lost.
void finish_state_writes();

// Runs job on the writer's own thread once every write queued before it is done, so that no
// write still waiting can put back a file the job removes; the texts still waiting for the
// files named in `dropped` are not written at all. False when it could not be queued (the
// program is ending): then nothing ran.
[[nodiscard]] bool after_state_writes(const std::vector<std::string>& dropped,
                                      std::function<void()> job);

}  // namespace korvalun::shell
