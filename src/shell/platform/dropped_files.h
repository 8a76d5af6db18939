#pragma once

// Reading the files a user dropped on the window, for the page: their contents and what a
// file input tells a page of a file (its name alone, a type, the size, when it changed),
// never where they are. Blocking: run it on the task pool.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvalun::shell {

struct DroppedFile {
    std::string name;  // the base name, as UTF-8 text
    std::string type;  // a MIME type, or "" when nothing better than "some bytes" is known
    std::string bytes;
    std::int64_t modified_ms = 0;  // since the epoch
};

struct DroppedFiles {
    std::vector<DroppedFile> files;
    // Not regular files (folders, links, pipes, devices), or gone or unreadable: left out.
    std::size_t skipped = 0;
    // More than the limit together: none of them is kept.
    bool too_large = false;
};

[[nodiscard]] DroppedFiles read_dropped_files(const std::vector<std::string>& paths,
                                              std::uint64_t limit);

}  // namespace korvalun::shell
